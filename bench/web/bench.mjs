// Browser build figures: the page's file sizes (plain and compressed), the time from loading
// the page to the game's first menu frame, and the frame rate in the level, in headless
// Chromium from 127.0.0.1. A blank page's frame rate in the same browser is the peer: it is
// the most the browser offers here.
//
// Usage: node bench.mjs BUILD_DIR
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

import { GamePage, withBrowser } from "../../tests/web/harness.mjs";

const buildDir = process.argv[2] || "build-web";
const PAGE_FILES = ["index.html", "index.js", "index.wasm", "pipwick-data.js", "pipwick.data"];
const LOADS = 5;
const MEASURE_MS = 5000;
const START_BUTTON_CENTRE = [800, 485];

const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;

function sizes() {
  let plain = 0;
  let gzip = 0;
  let brotli = 0;
  for (const name of PAGE_FILES) {
    const bytes = readFileSync(join(buildDir, name));
    const gz = gzipSync(bytes, { level: 9 }).length;
    const br = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    plain += bytes.length;
    gzip += gz;
    brotli += br;
    console.log(`size ${name.padEnd(16)} ${kib(bytes.length).padStart(9)}  gzip ${kib(gz).padStart(9)}  brotli ${kib(br).padStart(9)}`);
  }
  const others = readdirSync(buildDir).filter((name) => statSync(join(buildDir, name)).isFile() && /\.(js|wasm|data|html)$/.test(name) && !PAGE_FILES.includes(name));
  if (others.length) console.log(`(not part of the page: ${others.join(", ")})`);
  console.log(`size total            ${kib(plain).padStart(9)}  gzip ${kib(gzip).padStart(9)}  brotli ${kib(brotli).padStart(9)}` +
    `   (limits: 4096 KiB, or 1536 KiB compressed)`);
}

// Frames the browser shows per second, counted by the page's own animation-frame callbacks
// (they run in the same frames as the game's), and the longest gap between two of them.
async function frameRate(page, milliseconds) {
  return page.evaluate((span) => new Promise((done) => {
    const times = [];
    const tick = (now) => {
      times.push(now);
      if (now - times[0] < span) requestAnimationFrame(tick);
      else {
        const gaps = times.slice(1).map((t, i) => t - times[i]);
        done({ fps: (times.length - 1) * 1000 / (now - times[0]), worst: Math.max(...gaps) });
      }
    };
    requestAnimationFrame(tick);
  }), milliseconds);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

sizes();
await withBrowser(buildDir, { width: 1600, height: 900 }, async (context, url) => {
  const game = new GamePage(context.pages()[0] || (await context.newPage()));
  const loads = [];
  for (let i = 0; i < LOADS; ++i) loads.push(await game.load(url));
  console.log(`first menu frame after ${median(loads).toFixed(0)} ms (median of ${LOADS} loads; ` +
    `all: ${loads.map((t) => t.toFixed(0)).join(", ")})   (limit: 1500 ms)`);

  await game.click(...START_BUTTON_CENTRE);
  await game.waitLogCount(/TEXTURE: loaded Data\/pipwick\.png/, 1, "the level to load");
  await game.page.keyboard.down("ArrowRight");
  const walking = await frameRate(game.page, MEASURE_MS);
  await game.page.keyboard.up("ArrowRight");
  const standing = await frameRate(game.page, MEASURE_MS);

  await game.page.goto("about:blank");
  const blank = await frameRate(game.page, MEASURE_MS);
  for (const [what, rate] of [["level, walking", walking], ["level, standing", standing], ["blank page (peer)", blank]]) {
    console.log(`frame rate ${what.padEnd(18)} ${rate.fps.toFixed(1)} fps, longest frame ${rate.worst.toFixed(1)} ms`);
  }
});
