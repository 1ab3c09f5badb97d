// The browser build as a player meets it, in headless Chromium: the menu, the level, the
// way back, the end of the game and the offer to play again, the captures as downloads, and
// the error screen for a broken map in the preloaded data; the speed at other refresh rates
// (refresh_rates.mjs); the page's loading (loading.mjs); touch (touch.mjs); the Level Lab
// (level_lab.mjs); and the page's files as the server sends them (served_files.mjs).
//
// Usage: node e2e.mjs BUILD_DIR DATA_DIR FILE_PACKAGER MAPCHECK [CASE...]   (all cases without CASE)
// MAPCHECK is the desktop pipwick-mapcheck, whose reports and pictures the Level Lab's must equal.
import { cpSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import {
  GROUND_Y, GamePage, LEVEL_CLOSED, LEVEL_LOADED, QUIT_BUTTON, START_BUTTON, TestFailure, WINDOW_SIZE, centre, check,
  isRed, packData, sameColour, withBrowser,
} from "./harness.mjs";
import { caseLoadingFailures, caseLoadingProgress } from "./loading.mjs";
import {
  caseDroppedFiles, caseLevelByAddress, caseLevelFolders, caseSupersededLevel, caseWatchedFolder,
} from "./level_lab.mjs";
import { caseRefreshRates } from "./refresh_rates.mjs";
import { caseServedFiles } from "./served_files.mjs";
import { PHONE_SIDEWAYS, TOUCH_SCREEN, caseTouchControls } from "./touch.mjs";

const [buildDir, dataDir, packager, mapcheck, ...chosen] = process.argv.slice(2);
const lab = { buildDir, dataDir, mapcheck: mapcheck && resolve(mapcheck) };

// A page smaller than the game, so that every position goes through the scaling to fit.
const VIEWPORT = { width: 1200, height: 675 };

const RAYWHITE = [245, 245, 245];
const BLACK = [0, 0, 0];
const BORDER = { normal: [0x83, 0x83, 0x83], hovered: [0x5b, 0xb2, 0xd9] };
const BASE = { normal: [0xc9, 0xc9, 0xc9], hovered: [0xc9, 0xef, 0xfe] };
const TITLE_CENTRE_Y = 225;

const START_X = 800;
const SPRITE_INK_LEFT = 48; // the standing frame's ink starts this far left of his centre

function checkPixel(shot, x, y, want, what) {
  const got = shot.pixel(x, y);
  check(sameColour(got, want), `${what}: pixel (${x}, ${y}) is ${got}, want ${want}`);
}

function checkButton(shot, rect, look, name) {
  const right = rect.x + rect.w - 1;
  const bottom = rect.y + rect.h - 1;
  for (const [x, y] of [[rect.x, rect.y], [right, bottom], [rect.x, bottom], [right, rect.y]]) {
    checkPixel(shot, x, y, BORDER[look], `${name}'s border`);
  }
  checkPixel(shot, rect.x - 1, rect.y - 1, RAYWHITE, `just outside ${name}`);
  checkPixel(shot, right + 1, bottom + 1, RAYWHITE, `just outside ${name}`);
  checkPixel(shot, rect.x + 4, rect.y + 4, BASE[look], `inside ${name}`);
  const label = shot.bbox((r, g, b) => !sameColour([r, g, b], BASE[look]) && !sameColour([r, g, b], BORDER[look]),
    { left: rect.x + 3, top: rect.y + 3, right: right - 2, bottom: bottom - 2 });
  check(label, `${name} has no label`);
  const [cx, cy] = centre(rect);
  const labelX = (label.left + label.right) / 2;
  const labelY = (label.top + label.bottom) / 2;
  check(Math.abs(labelX - cx) <= 6 && Math.abs(labelY - cy) <= 8,
    `${name}'s label is centred at (${labelX}, ${labelY}), the button at (${cx}, ${cy})`);
}

function checkMenu(shot, what) {
  checkPixel(shot, 5, 5, RAYWHITE, `${what}: the background`);
  const title = shot.bbox(isRed);
  check(title, `${what}: no red title`);
  check(title.bottom <= START_BUTTON.y, `${what}: red below the title's place: ${JSON.stringify(title)}`);
  check(Math.abs((title.left + title.right) / 2 - 800) <= 8, `${what}: title not centred: ${JSON.stringify(title)}`);
  check(Math.abs((title.top + title.bottom) / 2 - TITLE_CENTRE_Y) <= 15,
    `${what}: title's middle at y ${(title.top + title.bottom) / 2}, want about ${TITLE_CENTRE_Y}`);
  check(title.right - title.left > 400, `${what}: title only ${title.right - title.left} px wide`);
  checkButton(shot, START_BUTTON, "normal", `${what}: Start Game`);
  checkButton(shot, QUIT_BUTTON, "normal", `${what}: Quit`);
}

// Start Game counts the click where it was, though the pointer has moved on by the next frame.
async function startLevel(game) {
  const before = game.count(LEVEL_LOADED);
  await game.clickAndMoveAway(...centre(START_BUTTON), [5, 5]);
  await game.waitLogCount(LEVEL_LOADED, before + 1, "the level to load");
}

async function caseMenuAndLevel(context, url) {
  const game = await GamePage.open(context, url);
  await game.moveMouse(5, 5);
  checkMenu(await game.screenshot(), "the menu");
  check(!(await game.page.locator("#touch-right").isVisible()), "the touch controls show on a desktop");

  // The pointer over a button, through the scaled canvas, gives it the hovered look.
  await game.moveMouse(...centre(QUIT_BUTTON));
  const hovered = await game.screenshot();
  checkButton(hovered, QUIT_BUTTON, "hovered", "Quit (hovered)");
  checkButton(hovered, START_BUTTON, "normal", "Start Game (Quit hovered)");
  // The page shows each change, also after frames that were only shown again.
  const inQuit = [QUIT_BUTTON.x + 12, QUIT_BUTTON.y + 12];
  for (const [look, at] of [["hovered", centre(QUIT_BUTTON)], ["normal", [5, 5]], ["hovered", centre(QUIT_BUTTON)]]) {
    await game.moveMouse(...at);
    await game.screenshot(); // a frame or more has passed
    const shown = await game.shownPixel(...inQuit);
    check(sameColour(shown, BASE[look]), `the page shows Quit's inside as ${shown}, want ${look} ${BASE[look]}`);
  }

  // Control+F12 starts a GIF recording and stops it again; the file comes as a download.
  await game.key("Control+F12");
  await game.page.waitForTimeout(300);
  const gif = await game.download("Control+F12", "recording");
  check(/^screenrec\d{3}\.gif$/.test(gif.name), `the recording is called ${gif.name}`);
  check(gif.bytes.subarray(0, 6).toString() === "GIF89a", "the recording is not a GIF");
  check(gif.bytes.readUInt16LE(6) === 1600 && gif.bytes.readUInt16LE(8) === 900, "the GIF is not 1600 x 900");

  await startLevel(game);
  const start = await game.screenshot();
  await game.hold("ArrowRight", 400);
  const walked = await game.stillShot("Pipwick did not stop after walking right");
  // He walks on out of sight; what stays is the level without him.
  await game.page.keyboard.down("ArrowRight");
  const background = await game.stillShot("Pipwick did not walk off the screen");
  await game.page.keyboard.up("ArrowRight");

  const standing = start.differenceBox(background);
  check(standing, "Pipwick is not in the level");
  check(standing.bottom === GROUND_Y, `Pipwick's feet are at y ${standing.bottom}, want ${GROUND_Y}`);
  check(standing.left === START_X - SPRITE_INK_LEFT,
    `Pipwick starts at x ${standing.left + SPRITE_INK_LEFT}, want ${START_X}`);
  const moved = walked.differenceBox(background);
  check(moved && moved.left > standing.left + 20 && moved.bottom === GROUND_Y,
    "holding Right did not walk him right along the ground: " +
      `from ${JSON.stringify(standing)} to ${JSON.stringify(moved)}`);
  // The page shows the level as the game drew it: where he stood and where he walked to.
  for (const [box, where] of [[standing, "where he stood"], [moved, "where he walked to"]]) {
    const difference = await game.shownDifference(background, box);
    check(difference < 12, `the page differs from the game's level ${where} by ${difference.toFixed(1)} per channel`);
  }
  console.log(`Pipwick: feet at y ${standing.bottom}, walked ${moved.left - standing.left} px right`);

  // Escape goes back to the menu; Escape there ends the game, and the page offers another.
  const closed = game.count(LEVEL_CLOSED);
  await game.key("Escape");
  await game.waitLogCount(LEVEL_CLOSED, closed + 1, "the level to close");
  checkMenu(await game.screenshot(), "the menu after Escape");
  await game.key("Escape");
  check((await game.waitExit()) === 0, "Escape in the menu did not end the game with status 0");
  const ended = game.page.locator("#ended");
  check(await ended.isVisible(), "the page does not say that the game has ended");
  check((await ended.textContent()).includes("The game has ended"), "the page's end text is missing");

  // "Play again" starts a fresh game; its Quit button ends it the same way.
  await game.page.locator("#again").click();
  await game.waitFirstFrame();
  await game.moveMouse(5, 5);
  checkMenu(await game.screenshot(), "the menu of the new game");
  await game.click(...centre(QUIT_BUTTON));
  check((await game.waitExit()) === 0, "Quit did not end the game with status 0");
  check(await ended.isVisible(), "the page does not say that the game has ended after Quit");
}

async function caseBrokenMap(context, url) {
  const broken = mkdtempSync(join(tmpdir(), "pipwick-web-broken-"));
  try {
    cpSync(dataDir, broken, { recursive: true });
    writeFileSync(join(broken, "Level 1.tmj"), '{"width": 40, "height": ');
    const pack = packData(broken, packager);
    const game = new GamePage(context.pages()[0] || (await context.newPage()));
    await game.page.route("**/pipwick-data.js",
      (route) => route.fulfill({ body: pack.js, contentType: "text/javascript" }));
    await game.page.route("**/pipwick.data", (route) => route.fulfill({ body: pack.data }));
    await game.load(url);
    await game.clickAndMoveAway(...centre(START_BUTTON), [5, 5]);
    const shot = await game.stillShot("the error screen did not settle");
    checkPixel(shot, 5, 5, BLACK, "the error screen's background");
    const text = shot.bbox(isRed);
    check(text && text.left >= 20 && text.left <= 24 && text.top >= 20 && text.top <= 26,
      `the error text is not at the top left: ${JSON.stringify(text)}`);
    // The parser's message wraps within the frame's margins onto a second line.
    check(text.bottom < 100 && text.right > 300 && text.right <= 1580,
      `the error text is not a message of a line or two inside the margins: ${JSON.stringify(text)}`);
    const outside = shot.bbox((r, g, b) => r + g + b > 0, { left: 0, top: text.bottom + 2, right: 1600, bottom: 900 });
    check(outside === null, `the error screen has more than its text: ${JSON.stringify(outside)}`);
    console.log(`error screen: text in ${JSON.stringify(text)}`);
    await game.key("Escape");
    check((await game.waitExit()) === 1, "Escape on the error screen did not end the game with status 1");
  } finally {
    rmSync(broken, { recursive: true, force: true });
  }
}

const FOCUS_RING = [0x04, 0x92, 0xc7];

// The focus ring just outside `rect`, whose button looks hovered; the other button as ever.
function checkFocus(shot, rect, other, what) {
  const [cx, cy] = centre(rect);
  for (const [x, y] of [[rect.x - 4, cy], [rect.x + rect.w + 3, cy], [cx, rect.y - 4], [cx, rect.y + rect.h + 3]]) {
    checkPixel(shot, x, y, FOCUS_RING, `${what}: the focus ring`);
  }
  checkPixel(shot, rect.x + 4, rect.y + 4, BASE.hovered, `${what}: inside the focused button`);
  checkButton(shot, other, "normal", `${what}: the other button`);
}

// The menu by the keyboard in the page: Down shows the focus on Start Game and Enter starts the
// game; back in the menu, Down twice and Enter quit it.
async function caseMenuKeys(context, url) {
  const game = await GamePage.open(context, url);
  await game.moveMouse(5, 5);
  await game.key("ArrowDown");
  checkFocus(await game.screenshot(), START_BUTTON, QUIT_BUTTON, "after Down");
  const before = game.count(LEVEL_LOADED);
  await game.key("Enter");
  await game.waitLogCount(LEVEL_LOADED, before + 1, "the level to load by Enter");
  const closed = game.count(LEVEL_CLOSED);
  await game.key("Escape");
  await game.waitLogCount(LEVEL_CLOSED, closed + 1, "the level to close");
  checkMenu(await game.screenshot(), "the menu, back from the level");
  await game.key("ArrowDown");
  await game.key("ArrowDown");
  checkFocus(await game.screenshot(), QUIT_BUTTON, START_BUTTON, "after Down, Down");
  await game.key("Enter");
  check((await game.waitExit()) === 0, "Enter on Quit did not end the game with status 0");
}

// A page as large as the frame: the game draws straight into the canvas, and after the first
// frame puts there only what changed. Pipwick walks off; the page shows the level without him.
async function caseLevelAtFrameSize(context, url) {
  const game = await GamePage.open(context, url);
  check(game.count(/WINDOW: Window is 1600 x 900;/) > 0, `the canvas is not the frame's size:\n${game.log.join("\n")}`);
  await startLevel(game);
  const start = await game.screenshot();
  check((await game.shownDifference(start, { left: 0, top: 0, right: 1600, bottom: 900 })) < 2,
    "the page does not show the level as the game drew it");
  await game.page.keyboard.down("ArrowRight");
  const background = await game.stillShot("Pipwick did not walk off the screen");
  await game.page.keyboard.up("ArrowRight");
  const standing = start.differenceBox(background);
  check(standing, "Pipwick is not in the level");
  const difference = await game.shownDifference(background, standing);
  check(difference < 2, `the page still shows Pipwick where he stood (${difference.toFixed(1)} per channel off)`);
}

const CASES = {
  menu_and_level: caseMenuAndLevel,
  menu_keys: caseMenuKeys,
  level_at_frame_size: [caseLevelAtFrameSize, WINDOW_SIZE],
  broken_map: caseBrokenMap,
  refresh_rates: (context, url) => caseRefreshRates(context, url, startLevel),
  loading_progress: (context, url) => caseLoadingProgress(context, url, buildDir),
  loading_failures: caseLoadingFailures,
  touch_controls: [caseTouchControls, PHONE_SIDEWAYS, TOUCH_SCREEN],
  level_folders: (context, url) => caseLevelFolders(context, url, lab),
  level_dropped: (context, url) => caseDroppedFiles(context, url, lab),
  level_superseded: (context, url) => caseSupersededLevel(context, url, lab),
  level_watched: (context, url) => caseWatchedFolder(context, url, lab),
  level_by_address: (context, url) => caseLevelByAddress(context, url, lab),
  served_files: (context, url) => caseServedFiles(context, url, buildDir),
};

let passed = 0;
let failed = 0;
const unknown = chosen.filter((name) => !(name in CASES));
if (unknown.length) {
  console.error(`no such case: ${unknown.join(", ")}; the cases are ${Object.keys(CASES).join(", ")}`);
  process.exit(2);
}
for (const [name, entry] of Object.entries(CASES)) {
  if (chosen.length && !chosen.includes(name)) continue;
  const [body, viewport, device] = Array.isArray(entry) ? entry : [entry, VIEWPORT];
  try {
    await withBrowser(buildDir, viewport, body, device);
    console.log(`passed ${name}`);
    passed += 1;
  } catch (error) {
    failed += 1;
    console.error(`FAILED ${name}: ${error instanceof TestFailure ? error.message : error.stack}`);
  }
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
