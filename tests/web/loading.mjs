// The page while it loads: a bar of the bytes loaded of the total over a slow line, and a
// message that names the file and the reason when one of the page's files does not come.
import { statSync } from "node:fs";
import { join } from "node:path";

import { GamePage, check } from "./harness.mjs";

// The files the bar counts, by their decoded size (what the page is told at build time).
const COUNTED = ["index.wasm", "pipwick.data"];
const PROGRESS_TEXT = /^Loading… \d+\.\d MB of \d+\.\d MB$/;

// Samples the bar from the moment the page exists, every 20 ms, into window.loadSamples.
function recordBar() {
  window.loadSamples = [];
  const timer = setInterval(() => {
    const bar = document.getElementById("loading-bar");
    if (!bar) return;
    window.loadSamples.push([bar.value, bar.max, document.getElementById("loading-text").textContent]);
    if (window.pipwickFirstFrameAt !== undefined) clearInterval(timer);
  }, 20);
}

export async function caseLoadingProgress(context, url, buildDir) {
  const total = COUNTED.reduce((sum, name) => sum + statSync(join(buildDir, name)).size, 0);
  const game = new GamePage(context.pages()[0] || (await context.newPage()));
  await game.page.addInitScript(recordBar);
  // About 8 Mbit/s: the compressed program takes a second or more to come.
  const cdp = await context.newCDPSession(game.page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions",
    { offline: false, latency: 40, downloadThroughput: 1e6, uploadThroughput: 1e6 });
  await game.load(url);
  const samples = await game.page.evaluate(() => window.loadSamples);
  const between = samples.filter(([value, max]) => value > 0 && value < max);
  check(between.length >= 3, `the bar showed no progress between empty and full: ${JSON.stringify(samples.slice(-5))}`);
  for (const [value, max, text] of samples) {
    check(max === total, `the bar's total is ${max} bytes, want ${total} (${COUNTED.join(" and ")})`);
    check(PROGRESS_TEXT.test(text), `the bar says ${JSON.stringify(text)}`);
    check(value <= max, `the bar is over its end: ${value} of ${max}`);
  }
  check(samples.every(([value], i) => i === 0 || value >= samples[i - 1][0]), "the bar went backwards");
  const end = await game.page.evaluate(() => {
    const bar = document.getElementById("loading-bar");
    return { value: bar.value, max: bar.max, shown: !document.getElementById("loading").hidden };
  });
  check(end.value === total && !end.shown, `at the first frame the bar is at ${end.value} of ${end.max}, shown: ${end.shown}`);
  const [middle] = between.slice(Math.floor(between.length / 2));
  console.log(`loading: ${samples.length} samples, ${between.length} part-way (e.g. "${middle[2]}"), total ${total} bytes`);
}

// Each way a file can fail to come, and what the page must then say.
const FAILURES = [
  ["pipwick.data", (route) => route.fulfill({ status: 404, body: "gone" }), /^The game could not be loaded: pipwick\.data: the server answered 404 Not Found\.$/],
  ["index.wasm", (route) => route.abort("connectionreset"), /^The game could not be loaded: index\.wasm: the network request failed/],
  ["index.wasm", (route) => route.fulfill({ status: 200, body: "<html>a host's error page</html>" }),
    /^The game could not be loaded: index\.wasm: not a program this browser runs/],
  ["index.js", (route) => route.fulfill({ status: 500, body: "" }), /^The game could not be loaded: index\.js: the script could not be loaded\.$/],
];

export async function caseLoadingFailures(context, url) {
  const page = context.pages()[0] || (await context.newPage());
  const game = new GamePage(page);
  for (const [file, answer, want] of FAILURES) {
    await page.unrouteAll();
    await page.route(`**/${file}`, answer);
    await page.goto(url);
    await game.waitPage(() => window.pipwickLoadFailure !== undefined, `the page to say that ${file} failed`);
    const shown = await page.evaluate(() => ({
      text: document.getElementById("loading-text").textContent,
      overlay: !document.getElementById("loading").hidden,
      bar: !document.getElementById("loading-bar").hidden,
      retry: !document.getElementById("loading-retry").hidden,
    }));
    check(want.test(shown.text), `${file} failing: the page says ${JSON.stringify(shown.text)}, want ${want}`);
    check(shown.overlay && !shown.bar && shown.retry,
      `${file} failing: the message is not shown alone with a way to try again: ${JSON.stringify(shown)}`);
  }
  // Trying again with the file back plays the game.
  await page.unrouteAll();
  const reloaded = page.waitForEvent("load");
  await page.locator("#loading-retry").click();
  await reloaded;
  await game.waitFirstFrame();
}
