// Browser build figures, in headless Chromium from the game's own server on 127.0.0.1:
// - the page's file sizes, plain and as the build's brotli and gzip copies that are sent;
// - the time from loading the page to the game's first menu frame, on a first visit and on
//   visits that revalidate the kept files;
// - what a frame costs the page's main thread in the menu, in the level standing and walking,
//   and on a blank page that only asks for frames (the peer: what the browser itself spends on
//   a frame there), all from one Chromium performance trace per case. "Busy" is the time the
//   main thread spends in tasks of any kind (the frame call, input, timers, garbage collection,
//   the browser's frame upkeep); "frame call" is the part in animation-frame callbacks, which is
//   where the game's frame runs. Both per frame shown;
// - the Level Lab's watch: from a save through a directory handle of the page's own storage to
//   the game's line that it reloaded the level, over several saves.
//
// Usage: node bench.mjs BUILD_DIR
import { existsSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { GamePage, withBrowser } from "../../tests/web/harness.mjs";
import { NESTED, levelFiles } from "../../tests/web/level_fixtures.mjs";
import { RELOADED, saveAndWait, watchStoredLevel } from "../../tests/web/level_lab.mjs";

const buildDir = process.argv[2] || "build-web";
const DATA_DIR = fileURLToPath(new URL("../../Data", import.meta.url));
const PAGE_FILES = ["index.html", "index.js", "index.wasm", "pipwick-data.js", "pipwick.data", "icon.png"];
const LOADS = 5;
const TRACE_MS = 4000;
const START_BUTTON_CENTRE = [800, 485];
const GOAL_OVER_BLANK_MS = 2;
const FIRST_FRAME_LIMIT_MS = 300;
const WATCH_SAVES = 9;
const WATCH_GOAL_MS = 500;

const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`.padStart(9);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sizeOf = (name) => (existsSync(join(buildDir, name)) ? statSync(join(buildDir, name)).size : null);

function sizes() {
  const total = { plain: 0, gzip: 0, brotli: 0 };
  for (const name of PAGE_FILES) {
    const plain = sizeOf(name);
    // A file without copies (the icon, a PNG) is sent as it is.
    const gzip = sizeOf(`${name}.gz`) ?? plain;
    const brotli = sizeOf(`${name}.br`) ?? plain;
    total.plain += plain;
    total.gzip += gzip;
    total.brotli += brotli;
    console.log(`size ${name.padEnd(16)} ${kib(plain)}  gzip ${kib(gzip)}  brotli ${kib(brotli)}`);
  }
  console.log(`size total            ${kib(total.plain)}  gzip ${kib(total.gzip)}  brotli ${kib(total.brotli)}` +
    "   (limits: 4096 KiB, or 1.3 MB compressed)");
}

// ---- the main thread's time per frame, from a performance trace ---------------------------
const TRACE_CATEGORIES = ["toplevel", "devtools.timeline"];
const TASK_NAMES = new Set(["ThreadControllerImpl::RunTask", "RunTask"]);

async function traceFor(page, milliseconds) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const complete = new Promise((done) => cdp.once("Tracing.tracingComplete", done));
  await cdp.send("Tracing.start", {
    transferMode: "ReportEvents",
    traceConfig: { includedCategories: TRACE_CATEGORIES, excludedCategories: ["*"] },
  });
  await page.waitForTimeout(milliseconds);
  await cdp.send("Tracing.end");
  await complete;
  await cdp.detach();
  return events;
}

// Total length of the union of [start, end) spans, clipped to [from, to).
function coveredTime(spans, from, to) {
  const clipped = spans.map(([s, e]) => [Math.max(s, from), Math.min(e, to)]).filter(([s, e]) => e > s);
  clipped.sort((a, b) => a[0] - b[0]);
  let total = 0;
  let reach = -Infinity;
  for (const [s, e] of clipped) {
    if (e <= reach) continue;
    total += e - Math.max(s, reach);
    reach = e;
  }
  return total;
}

// The per-frame cost on the renderer main thread that ran the page's animation frames.
function frameCost(events) {
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== "X" || !e.dur) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, { frames: [], tasks: [] });
    if (e.name === "FireAnimationFrame") byThread.get(key).frames.push([e.ts, e.ts + e.dur]);
    else if (TASK_NAMES.has(e.name)) byThread.get(key).tasks.push([e.ts, e.ts + e.dur]);
  }
  const main = [...byThread.values()].sort((a, b) => b.frames.length - a.frames.length)[0];
  if (!main || main.frames.length < 2) return null;
  main.frames.sort((a, b) => a[0] - b[0]);
  // From the first frame's start to the last one's: every frame in between, and their tasks.
  const from = main.frames[0][0];
  const to = main.frames.at(-1)[0];
  const count = main.frames.length - 1;
  return {
    fps: (count * 1e6) / (to - from),
    busy: coveredTime(main.tasks, from, to) / 1000 / count,
    call: coveredTime(main.frames, from, to) / 1000 / count,
  };
}

// A page that asks for every frame and does nothing in it.
async function blankPage(page) {
  await page.goto("about:blank");
  await page.evaluate(() => {
    const tick = () => requestAnimationFrame(tick);
    requestAnimationFrame(tick);
  });
}

function report(costs) {
  const blank = costs.find(([what]) => what.startsWith("blank"))[1];
  for (const [what, cost] of costs) {
    if (!cost) {
      console.log(`main thread ${what.padEnd(20)} no animation frames in the trace`);
      continue;
    }
    const over = what.startsWith("blank") ? "" : `, ${(cost.busy - blank.busy).toFixed(2)} ms over the blank page`;
    console.log(`main thread ${what.padEnd(20)} busy ${cost.busy.toFixed(2)} ms a frame (frame call ` +
      `${cost.call.toFixed(2)} ms) at ${cost.fps.toFixed(1)} fps${over}`);
  }
  const worst = Math.max(...costs.filter(([what]) => what.startsWith("level")).map(([, cost]) => cost.busy));
  console.log(`main thread level at most ${(worst - blank.busy).toFixed(2)} ms a frame over the blank page` +
    `   (goal: within ${GOAL_OVER_BLANK_MS} ms)`);
}

sizes();
await withBrowser(buildDir, { width: 1600, height: 900 }, async (context, url) => {
  const game = new GamePage(context.pages()[0] || (await context.newPage()));
  const loads = [];
  for (let i = 0; i < LOADS; ++i) loads.push(await game.load(url));
  console.log(`first menu frame after ${loads[0].toFixed(0)} ms on a first visit, ` +
    `${median(loads.slice(1)).toFixed(0)} ms ` +
    `revisiting (median of ${LOADS - 1}; all: ${loads.map((t) => t.toFixed(0)).join(", ")})   ` +
    `(limit: ${FIRST_FRAME_LIMIT_MS} ms)`);

  await game.moveMouse(5, 5);
  const costs = [["menu", frameCost(await traceFor(game.page, TRACE_MS))]];
  await game.click(...START_BUTTON_CENTRE);
  await game.waitLogCount(/LEVEL: started Data\/Level 1\.tmj: /, 1, "the level to load");
  await game.moveMouse(5, 5);
  costs.push(["level, standing", frameCost(await traceFor(game.page, TRACE_MS))]);
  await game.page.keyboard.down("ArrowRight");
  costs.push(["level, walking", frameCost(await traceFor(game.page, TRACE_MS))]);
  await game.page.keyboard.up("ArrowRight");

  await blankPage(game.page);
  costs.push(["blank page (peer)", frameCost(await traceFor(game.page, TRACE_MS))]);
  report(costs);

  await game.load(url);
  await watchLevelSaves(game);
});

// Saves the watched level's map again and again, moving its rock step, each time to a reload.
async function watchLevelSaves(game) {
  await watchStoredLevel(game, DATA_DIR);
  const latencies = [];
  for (let save = 0; save < WATCH_SAVES; ++save) {
    const map = levelFiles(DATA_DIR, NESTED, { stepAt: 20 + (save % 2) * 10 })[0][1];
    latencies.push(await saveAndWait(game, map, RELOADED, "a watched save to reload"));
    await game.page.waitForTimeout(300);
  }
  console.log(`watch: a save reloaded the level after ${median(latencies)} ms (median of ${WATCH_SAVES}; ` +
    `all: ${latencies.join(", ")})   (goal: within ${WATCH_GOAL_MS} ms)`);
}
