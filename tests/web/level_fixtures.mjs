// Small level folders for the Level Lab's tests, drawn with the game's own pictures: a TMX map in
// a sub-folder whose external TSX tile set lies in a sub-folder of its own, with spaces in every
// name; as variants, an object layer, an image that is not there, everything in one folder, or
// the map, its tile set and its pictures each in a folder of their own, side by side.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, posix } from "node:path";

// Where each file lies in the folder; the files name each other relative to themselves.
export const NESTED = {
  map: "maps/cave level.tmx",
  tileset: "maps/tile sets/ground set.tsx",
  tiles: "art/ground tiles.png",
  sky: "art/evening sky.png",
};
// A Tiled project's own layout: the map's folder beside those of its tile sets and its pictures.
export const SIBLINGS = {
  map: "maps/cave level.tmx",
  tileset: "tile sets/ground set.tsx",
  tiles: "art/ground tiles.png",
  sky: "art/evening sky.png",
};
export const FLAT = { map: "cave level.tmx", tileset: "ground set.tsx", tiles: "ground tiles.png", sky: "evening sky.png" };

const WIDTH = 40;
const HEIGHT = 67;
const GROUND_ROW = 61; // y 2440, the line Pipwick stands on

// The ground from row 61 down, grass over earth, and a step of rock at the right from `stepAt`.
function groundCells(stepAt) {
  const cells = [];
  for (let row = 0; row < HEIGHT; ++row) {
    for (let column = 0; column < WIDTH; ++column) {
      let gid = 0;
      if (row === GROUND_ROW) gid = 2;
      else if (row > GROUND_ROW) gid = 10;
      else if (row === GROUND_ROW - 1 && column >= stepAt) gid = 5;
      cells.push(gid);
    }
  }
  return cells.join(",");
}

const from = (file, to) => posix.relative(posix.dirname(file), to);

export const OBJECT_LAYER = `
 <objectgroup id="4" name="spawn points">
  <object id="1" x="100" y="2400" width="40" height="40"/>
 </objectgroup>`;

// The map's text. `stepAt` places the rock step; `extra` is more TMX after the layers; `sky` is
// the sky's image as the map names it.
export function mapText(layout = NESTED, { stepAt = 30, extra = "", sky = from(layout.map, layout.sky) } = {}) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="${WIDTH}" height="${HEIGHT}" tilewidth="40" tileheight="40" infinite="0" nextlayerid="5" nextobjectid="2">
 <tileset firstgid="1" source="${from(layout.map, layout.tileset)}"/>
 <imagelayer id="1" name="evening sky" offsetx="0" offsety="1765" repeatx="1">
  <image source="${sky}" width="64" height="900"/>
 </imagelayer>
 <layer id="2" name="the ground" width="${WIDTH}" height="${HEIGHT}">
  <data encoding="csv">
${groundCells(stepAt)}
</data>
 </layer>${extra}
</map>
`;
}

function tilesetText(layout) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="ground set" tilewidth="40" tileheight="40" tilecount="56" columns="8">
 <image source="${from(layout.tileset, layout.tiles)}" width="320" height="280"/>
</tileset>
`;
}

// Every file of a level folder, as [path in the folder, bytes or text].
export function levelFiles(dataDir, layout = NESTED, options = {}) {
  return [
    [layout.map, mapText(layout, options)],
    [layout.tileset, tilesetText(layout)],
    [layout.tiles, readFileSync(join(dataDir, "tiles.png"))],
    [layout.sky, readFileSync(join(dataDir, "sky.png"))],
  ];
}

// Writes a level folder into `folder`, which it returns.
export function writeLevel(folder, dataDir, layout = NESTED, options = {}) {
  for (const [path, content] of levelFiles(dataDir, layout, options)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), content);
  }
  return folder;
}
