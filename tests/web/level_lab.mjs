// The Level Lab in headless Chromium, against the desktop map checker run in the same folder: a
// level folder opened on the page gives exactly the JSON report `pipwick-mapcheck --json` prints
// there, its first frame as `--view` draws it, and Start Game plays it so (or shows the error
// screen for a map the game refuses); a dropped folder; a folder watched through a directory
// handle of the page's own storage, reloaded after each save; and a level by address (?level=),
// on another site than the page's, laid out as a Tiled project (maps/ beside tile sets and art).
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";

import { GamePage, START_BUTTON, centre, check, decodePng, isRed, sameColour } from "./harness.mjs";
import { FLAT, NESTED, OBJECT_LAYER, SIBLINGS, levelFiles, writeLevel } from "./level_fixtures.mjs";

// The level's own lines in the log; the first frame drawn for the panel gives them too.
const LAB_LEVEL_LOADED = /LEVEL: started /;
const LAB_LEVEL_CLOSED = /LEVEL: left /;
const BLACK = [0, 0, 0];
const FRAME_PIXELS = 1600 * 900;

// What the desktop checker says in `folder`: its JSON document and, for a map it can draw, the
// first frame --view draws.
function checkerSays(mapcheck, folder, map) {
  const json = spawnSync(mapcheck, ["--json", map], { cwd: folder, encoding: "utf8" });
  check(json.status === 0 || json.status === 1, `pipwick-mapcheck --json failed: ${json.stderr}`);
  const viewFile = join(folder, "..", "view.png");
  const view = spawnSync(mapcheck, ["--view", viewFile, map], { cwd: folder, encoding: "utf8" });
  return { json: json.stdout, view: view.status === 0 ? decodePng(readFileSync(viewFile)) : null };
}

// The mean difference per channel between two pictures of the game's frame.
function meanDifference(a, b) {
  let total = 0;
  for (let at = 0; at < a.rgb.length; ++at) total += Math.abs(a.rgb[at] - b.rgb[at]);
  return total / (FRAME_PIXELS * 3);
}

async function openedCount(game) {
  return game.page.evaluate(() => Number(document.getElementById("level-lab").dataset.opened || 0));
}

// Waits until the page has opened its level number `count`, and gives what it shows of it.
async function waitOpened(game, count) {
  await game.waitPage((n) => Number(document.getElementById("level-lab").dataset.opened || 0) >= n,
    "the Level Lab to open the level", count);
  return game.page.evaluate(() => ({
    map: document.getElementById("level-lab").dataset.level,
    report: document.getElementById("level-report").dataset.report,
    words: document.getElementById("level-report").innerText,
    problems: document.getElementById("level-problems").innerText,
    status: document.getElementById("level-status").textContent,
  }));
}

async function previewPicture(game) {
  const url = await game.page.evaluate(() => {
    const preview = document.getElementById("level-preview");
    return preview.hidden ? null : preview.toDataURL("image/png");
  });
  return url && decodePng(Buffer.from(url.slice(url.indexOf(",") + 1), "base64"));
}

// Start Game on the menu, the Level Lab's panel open beside it.
async function startOpenedLevel(game) {
  const before = game.count(LAB_LEVEL_LOADED);
  await game.clickAndMoveAway(...centre(START_BUTTON), [5, 5]);
  return before;
}

async function checkPlaysAsViewed(game, view, what) {
  const before = await startOpenedLevel(game);
  await game.waitLogCount(LAB_LEVEL_LOADED, before + 1, `${what}: the opened level to start`);
  const shot = await game.stillShot(`${what}: the level did not settle`);
  const difference = meanDifference(shot, view);
  check(difference < 0.5, `${what}: the game's first frame differs from --view's by ${difference.toFixed(2)} per channel`);
  return difference;
}

async function checkErrorScreen(game, what) {
  await startOpenedLevel(game);
  const shot = await game.stillShot(`${what}: the error screen did not settle`);
  check(sameColour(shot.pixel(5, 5), BLACK), `${what}: Start Game did not end on the error screen`);
  const text = shot.bbox(isRed);
  check(text && text.left < 40 && text.top < 40, `${what}: the error screen has no red text at the top left`);
  await game.key("Escape");
  check((await game.waitExit()) === 1, `${what}: Escape on the error screen did not end the game with status 1`);
}

// The folders a designer opens, what the report's words must hold, and whether the game plays it.
const FOLDERS = [
  { name: "a TMX map and its TSX in sub-folders", options: {}, plays: true },
  {
    name: "an object layer", options: { extra: OBJECT_LAYER }, plays: false,
    words: (found) => [found.undrawableLayers[0].message, `The game refuses this map: ${found.error.message}`],
    code: "object-layer",
  },
  {
    name: "a missing image", options: { sky: "../art/no such sky.png" }, plays: false,
    words: (found) => [`Missing image ${found.missing[0].file}, used by ${found.missing[0].users}`],
  },
];

export async function caseLevelFolders(context, url, { mapcheck, dataDir }) {
  const scratch = mkdtempSync(join(tmpdir(), "pipwick-level-lab-"));
  try {
    for (const [index, folderCase] of FOLDERS.entries()) {
      const what = folderCase.name;
      const folder = writeLevel(join(scratch, `level ${index}`, "Cave Level"), dataDir, NESTED, folderCase.options);
      // A second map in the first folder: the page lists both, and opens the one chosen.
      if (index === 0) writeFileSync(join(folder, "maps", "another cave.tmx"), levelFiles(dataDir)[0][1]);
      const said = checkerSays(mapcheck, folder, NESTED.map);
      const game = await GamePage.open(context, url);
      await game.page.locator("#level-folder").setInputFiles(folder);
      let shown = await waitOpened(game, 1);
      if (index === 0) {
        const listed = await game.page.locator("#level-map option").allTextContents();
        check(listed.join("|") === "maps/another cave.tmx|maps/cave level.tmx", `${what}: the maps listed are ${listed}`);
        await game.page.locator("#level-map").selectOption(NESTED.map);
        shown = await waitOpened(game, 2);
      }
      check(shown.map === NESTED.map, `${what}: the page opened ${shown.map}`);
      check(shown.report === said.json,
        `${what}: the page's report differs from pipwick-mapcheck --json's:\n${shown.report}\n${said.json}`);
      const found = JSON.parse(said.json).maps[0];
      if (folderCase.code) check(found.error.code === folderCase.code, `${what}: the checker's code is ${found.error.code}`);
      for (const words of folderCase.words ? folderCase.words(found) : []) {
        check(shown.words.includes(words), `${what}: the report does not say "${words}":\n${shown.words}`);
      }
      const preview = await previewPicture(game);
      if (folderCase.plays) {
        check(said.view && preview, `${what}: no first frame, from --view (${!!said.view}) or the page (${!!preview})`);
        const previewDifference = meanDifference(preview, said.view);
        check(previewDifference < 0.5, `${what}: the page's first frame differs from --view's by ${previewDifference}`);
        const played = await checkPlaysAsViewed(game, said.view, what);
        // Escape leads back to the menu, whose Start Game plays the opened level again.
        const closed = game.count(LAB_LEVEL_CLOSED);
        await game.key("Escape");
        await game.waitLogCount(LAB_LEVEL_CLOSED, closed + 1, `${what}: Escape to leave the level`);
        await checkPlaysAsViewed(game, said.view, `${what}, started again`);
        console.log(`level lab: ${what}: report as the checker's; first frame off --view by ` +
          `${previewDifference.toFixed(3)} (preview), ${played.toFixed(3)} (played) per channel`);
      } else {
        await checkErrorScreen(game, what);
        console.log(`level lab: ${what}: report as the checker's, and the error screen on Start`);
      }
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

// Files dropped on the page, all in one folder, open as a picked folder does.
export async function caseDroppedFiles(context, url, { mapcheck, dataDir }) {
  const scratch = mkdtempSync(join(tmpdir(), "pipwick-level-drop-"));
  try {
    const folder = writeLevel(join(scratch, "dropped"), dataDir, FLAT);
    const said = checkerSays(mapcheck, folder, FLAT.map);
    const game = await GamePage.open(context, url);
    const files = levelFiles(dataDir, FLAT).map(([path, content]) => [path, Buffer.from(content).toString("base64")]);
    const transfer = await game.page.evaluateHandle((dropped) => {
      const transfer = new DataTransfer();
      for (const [name, base64] of dropped) {
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      }
      return transfer;
    }, files);
    await game.page.dispatchEvent("body", "drop", { dataTransfer: transfer });
    const shown = await waitOpened(game, 1);
    check(shown.report === said.json, `dropped files: the report differs from the checker's:\n${shown.report}`);
    await checkPlaysAsViewed(game, said.view, "dropped files");
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

// A folder opened while a level on the web is still coming takes its place, whether the web
// level's map is still coming or its tile set: the web level, once it comes, is put away unseen,
// and leaves the folder's level, its files and its words on the page as they were.
export async function caseSupersededLevel(context, url, { mapcheck, dataDir }) {
  const scratch = mkdtempSync(join(tmpdir(), "pipwick-level-superseded-"));
  try {
    const web = writeLevel(join(scratch, "web"), dataDir, SIBLINGS);
    const folder = writeLevel(join(scratch, "folder", "Cave Level"), dataDir, NESTED);
    const said = checkerSays(mapcheck, folder, NESTED.map);
    const game = new GamePage(context.pages()[0] || (await context.newPage()));
    for (const held of [SIBLINGS.map, SIBLINGS.tileset]) {
      const what = `a folder opened while the web level's ${held} is coming`;
      // The web level's files, from its folder; `held` held back until the test lets it go.
      let heldAsked;
      const asked = new Promise((done) => (heldAsked = done));
      let release;
      const released = new Promise((done) => (release = done));
      let heldSent;
      await game.page.unrouteAll();
      await game.page.route("**/levels/**", async (route) => {
        const path = decodeURIComponent(new URL(route.request().url()).pathname).replace(/^.*?\/levels\//, "");
        if (path === held) {
          heldAsked();
          await released;
          heldSent = route.fulfill({ body: readFileSync(join(web, path)) });
          return;
        }
        await route.fulfill({ body: readFileSync(join(web, path)) });
      });
      await game.load(`${url}index.html?level=${encodeURIComponent(`levels/${SIBLINGS.map}`)}`);
      await asked;
      await game.page.locator("#level-folder").setInputFiles(folder);
      const shown = await waitOpened(game, 2);
      release();
      await released;
      await heldSent;
      check(shown.map === NESTED.map && shown.report === said.json,
        `${what}: the page shows ${shown.map}:\n${shown.report}`);
      await checkPlaysAsViewed(game, said.view, what);
      const after = await waitOpened(game, 2);
      check(after.map === NESTED.map && after.status === shown.status && after.problems === "" &&
        after.report === said.json,
        `${what}: once the web level came, the page says of ${after.map}: ${after.status}; ${after.problems}`);
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

// ---- a folder watched through a directory handle ----------------------------------------------
// Writes files into the page's own storage, in `folderName`, each as one save; resolves once all
// are closed (saved).
async function saveInPage(game, folderName, files) {
  const encoded = files.map(([path, content]) => [path, Buffer.from(content).toString("base64")]);
  await game.page.evaluate(async ({ folderName, encoded }) => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle(folderName, { create: true });
    for (const [path, base64] of encoded) {
      const segments = path.split("/");
      let at = folder;
      for (const segment of segments.slice(0, -1)) at = await at.getDirectoryHandle(segment, { create: true });
      const file = await at.getFileHandle(segments.at(-1), { create: true });
      const writable = await file.createWritable();
      await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      await writable.close();
    }
  }, { folderName, encoded });
}

// Saves the map and waits for the game to say `pattern` about it; resolves to the milliseconds
// from the save to the game's line.
export async function saveAndWait(game, text, pattern, what) {
  const before = game.count(pattern);
  await saveInPage(game, "watched level", [[NESTED.map, text]]);
  const saved = Date.now();
  await game.waitLogCount(pattern, before + 1, what);
  return Date.now() - saved;
}

export const RELOADED = /WATCH: reloaded maps\/cave level\.tmx/;
const NOT_LOADED = /WATCH: maps\/cave level\.tmx did not load/;

// Opens the level folder `watched level` of the page's storage as the picker's handle would be,
// and starts it; resolves once the game watches it.
export async function watchStoredLevel(game, dataDir) {
  await saveInPage(game, "watched level", levelFiles(dataDir));
  await game.page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    window.pipwickLevelLab.watchFolder(await root.getDirectoryHandle("watched level"));
  });
  await waitOpened(game, 1);
  const watching = game.count(/WATCH: watching/);
  const before = await startOpenedLevel(game);
  await game.waitLogCount(LAB_LEVEL_LOADED, before + 1, "the watched level to start");
  await game.waitLogCount(/WATCH: watching/, watching + 1, "the game to watch the level");
}

const reportOf = (game) => game.page.evaluate(() => JSON.parse(document.getElementById("level-report").dataset.report).maps[0]);
const bannerShown = (shot) => isRed(...shot.pixel(5, 5));

export async function caseWatchedFolder(context, url, { dataDir }) {
  const game = await GamePage.open(context, url);
  await watchStoredLevel(game, dataDir);
  const first = await game.stillShot("the watched level did not settle");

  // The rock step moves left: the level reloads in place, and the report follows.
  const latency = await saveAndWait(game, levelFiles(dataDir, NESTED, { stepAt: 20 })[0][1], RELOADED,
    "the save to reload the level");
  const moved = await game.stillShot("the reloaded level did not settle");
  const changed = first.differenceBox(moved);
  check(changed && changed.left >= 790 && changed.left <= 810 && changed.bottom <= 675,
    `the save did not move the rock step to x 800: ${JSON.stringify(changed)}`);
  await game.waitPage(() => JSON.parse(document.getElementById("level-report").dataset.report).maps[0].cells === 260,
    "the report to count the saved map's cells");

  // A broken save keeps the last good map under the banner, and the report says why.
  await saveAndWait(game, levelFiles(dataDir, NESTED, { stepAt: 20, extra: OBJECT_LAYER })[0][1], NOT_LOADED,
    "the broken save to be refused");
  check(bannerShown(await game.stillShot("the banner did not settle")), "a broken save shows no banner");
  await game.waitPage(() => JSON.parse(document.getElementById("level-report").dataset.report).maps[0].error,
    "the report to give the broken save's error");
  check((await reportOf(game)).error.code === "object-layer", "the report does not name the object layer");

  await saveAndWait(game, levelFiles(dataDir)[0][1], RELOADED, "the mended save to reload");
  const mended = await game.stillShot("the mended level did not settle");
  check(!bannerShown(mended) && !first.differenceBox(mended), "the mended save does not show the first level again");

  // A save that names a new picture reads the map and that picture alone, not the files read before.
  await countFileReads(game);
  await saveInPage(game, "watched level", [[SECOND_SKY, readFileSync(join(dataDir, "sky.png"))]]);
  await saveAndWait(game, levelFiles(dataDir, NESTED, { extra: SECOND_SKY_LAYER })[0][1], RELOADED,
    "the save that adds a picture to reload");
  const reads = await game.page.evaluate(() => window.pipwickFileReads);
  check(JSON.stringify(reads) === JSON.stringify({ "cave level.tmx": 1, "second sky.png": 1 }),
    `the save that adds a picture read ${JSON.stringify(reads)}, want the map and the new picture once each`);
  console.log(`level lab: a save through the directory handle reloaded the level ${latency} ms later`);
}

const SECOND_SKY = "art/second sky.png";
const SECOND_SKY_LAYER = `
 <imagelayer id="9" name="second sky">
  <image source="../${SECOND_SKY}" width="64" height="900"/>
 </imagelayer>`;

// From now on the page counts each file whose bytes it reads, by name, in window.pipwickFileReads.
function countFileReads(game) {
  return game.page.evaluate(() => {
    window.pipwickFileReads = {};
    const read = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function () {
      if (this.name) window.pipwickFileReads[this.name] = (window.pipwickFileReads[this.name] || 0) + 1;
      return read.call(this);
    };
  });
}

// ---- a level by address ----------------------------------------------------------------------
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

// Serves each folder of `routes` ({ "/game/": folder }) and notes every path asked for (decoded);
// the folders whose prefix is in `shared` may be read by pages of any site (CORS).
function serveFolders(routes, shared = []) {
  const asked = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://here").pathname);
    asked.push(path);
    const [prefix, folder] = Object.entries(routes).find(([start]) => path.startsWith(start)) ?? [];
    const file = folder && resolve(folder, `.${sep}${path.slice(prefix.length)}`);
    const headers = shared.includes(prefix) ? { "Access-Control-Allow-Origin": "*" } : {};
    if (!file || !file.startsWith(resolve(folder) + sep)) {
      response.writeHead(404, headers).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { ...headers, "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" }).end(body);
    } catch {
      response.writeHead(404, headers).end();
    }
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => {
    done({ url: `http://127.0.0.1:${server.address().port}`, asked, close: () => server.close() });
  }));
}

const escapeXml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/"/g, "&quot;");
const imageLayers = (names) => names.map((name, index) => `
 <imagelayer id="${10 + index}" name="picture ${index}">
  <image source="${escapeXml(name)}" width="64" height="900"/>
 </imagelayer>`).join("");

// Pictures a map on the designer's site names that the page must not fetch, or fetches only as a
// file of that name in the map's folder; the game's name for each (its path made plain), and the
// line the page lists for it. `pageSite` is the page's own site, which is not the map's.
const unsafeNames = (pageSite, levelSite) => [
  ["../../../../secret sky.png", `../../../../secret sky.png: not fetched, as it leads above the top of ${levelSite}`],
  [`${pageSite}/secret/sky.png`, `${pageSite.replace("//", "/")}/secret/sky.png: not fetched, as it lies on another ` +
    `site (${pageSite}) than the map's (${levelSite})`],
  ["data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo=: not fetched, as it is a data: address"],
  ["file:///secret/sky.png", "file:/secret/sky.png: not fetched, as it is a file: address"],
  ["javascript:alert(1)", "javascript:alert(1): not fetched, as it is a javascript: address"],
  ["/secret/sky.png", "/secret/sky.png: not fetched, as it is a path from the top of a disk"],
  // A backslash or a %-escape is part of a file's name, as for the game on the desktop.
  ["..\\..\\..\\..\\secret sky.png", "..\\..\\..\\..\\secret sky.png: the server answered 404 Not Found"],
  ["%2e%2e/%2e%2e/%2e%2e/%2e%2e/secret sky.png", "%2e%2e/%2e%2e/%2e%2e/%2e%2e/secret sky.png: the server answered 404 Not Found"],
];

// A level on a designer's site (another origin than the page's), whose map in maps/ names its
// tile set and pictures in sibling folders above it; the same site without CORS; and from the
// page's own site, levels with a picture the server does not have or no map at all.
export async function caseLevelByAddress(context, _pageUrl, { buildDir, mapcheck, dataDir }) {
  const scratch = mkdtempSync(join(tmpdir(), "pipwick-level-address-"));
  const levels = join(scratch, "levels");
  const folder = writeLevel(join(levels, "cave"), dataDir, SIBLINGS);
  const maps = join(folder, "maps");
  writeFileSync(join(maps, "missing.tmx"), levelFiles(dataDir, SIBLINGS, { sky: "no such sky.png" })[0][1]);
  const said = checkerSays(mapcheck, maps, "cave level.tmx");
  const pageSite = await serveFolders({ "/game/": buildDir, "/levels/": levels });
  const levelSite = await serveFolders({ "/levels/": levels, "/closed/": levels }, ["/levels/"]);
  const unsafe = unsafeNames(pageSite.url, levelSite.url);
  writeFileSync(join(maps, "unsafe.tmx"),
    levelFiles(dataDir, SIBLINGS, { extra: imageLayers(unsafe.map(([name]) => name)) })[0][1]);
  try {
    const page = (address) => `${pageSite.url}/game/index.html?level=${encodeURIComponent(address)}`;
    const game = new GamePage(context.pages()[0] || (await context.newPage()));
    await game.load(page(`${levelSite.url}/levels/cave/maps/cave%20level.tmx`));
    const shown = await waitOpened(game, 1);
    check(shown.report === said.json, `?level=: the report differs from the checker's:\n${shown.report}\n${said.json}`);
    check(shown.problems === "", `?level=: the page says of its files: ${shown.problems}`);
    for (const file of ["/levels/cave/tile sets/ground set.tsx", "/levels/cave/art/ground tiles.png"]) {
      check(levelSite.asked.includes(file), `?level=: the designer's site was not asked for ${file}: ${levelSite.asked}`);
    }
    const mapAsked = levelSite.asked.filter((path) => path === "/levels/cave/maps/cave level.tmx").length;
    check(mapAsked === 1, `?level=: the designer's site was asked for the map ${mapAsked} times`);
    await checkPlaysAsViewed(game, said.view, "?level= on another site");

    // Names that lead elsewhere: listed, each with why, and nothing asked outside the level.
    const before = { page: pageSite.asked.length, level: levelSite.asked.length };
    await game.load(page(`${levelSite.url}/levels/cave/maps/unsafe.tmx`));
    const listed = (await waitOpened(game, 1)).problems.split("\n");
    for (const [name, line] of unsafe) {
      check(listed.some((problem) => problem.startsWith(line)), `?level=: ${name} is not listed as "${line}":\n${listed.join("\n")}`);
    }
    const pageAsked = pageSite.asked.slice(before.page).filter((path) => !path.startsWith("/game/"));
    check(!pageAsked.length, `?level=: the page's own site was asked for ${pageAsked}`);
    const levelAsked = levelSite.asked.slice(before.level).filter((path) => !path.startsWith("/levels/cave/"));
    check(!levelAsked.length, `?level=: the designer's site was asked for ${levelAsked}`);

    // A site that does not let the page read it: the map does not come, and the page says why.
    await game.load(page(`${levelSite.url}/closed/cave/maps/cave%20level.tmx`));
    await game.waitPage(() => /could not be opened/.test(document.getElementById("level-status").textContent),
      "?level= to say that the map on a closed site did not come");
    const closed = await game.page.locator("#level-status").textContent();
    check(closed.includes(`cave level.tmx: the network request failed`) && closed.includes("Access-Control-Allow-Origin"),
      `?level= of a site that does not allow the page says: ${closed}`);

    // From the page's own site, by a path relative to the page.
    await game.load(page("../levels/cave/maps/missing.tmx"));
    const missing = await waitOpened(game, 1);
    check(missing.problems.includes("no such sky.png: the server answered 404 Not Found"),
      `?level=: a file the server does not have is not listed with why: ${missing.problems}`);

    // An address that is none, and one that names no map: the open panel says so.
    for (const [address, says] of [["https://", "?level= is not an address"], ["/levels/cave/", "?level= names no map"]]) {
      await game.load(page(address));
      const status = game.page.locator("#level-status");
      check((await status.isVisible()) && (await status.textContent()).startsWith(says),
        `?level=${address}: the page shows ${JSON.stringify(await status.textContent())}, want "${says}…"`);
    }

    await game.load(page("/levels/cave/maps/no such map.tmx"));
    await game.waitPage(() => /could not be opened/.test(document.getElementById("level-status").textContent),
      "?level= to say that the map did not come");
    const status = await game.page.locator("#level-status").textContent();
    check(status.includes("no such map.tmx: the server answered 404"), `?level= of a missing map says: ${status}`);
  } finally {
    pageSite.close();
    levelSite.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}
