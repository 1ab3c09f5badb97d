// The browser build from the outside: a local web server, Debian's Chromium driven headless
// through playwright-core, and the game's own F12 screenshots read back as pixels.
//
// Waits are for conditions with deadlines (a log line, a download, a page state), never bare
// sleeps, so the test holds on a slow, busy machine.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";

import { chromium } from "playwright-core";

export const WINDOW_SIZE = { width: 1600, height: 900 };
// Where the game's menu and level put things, in game pixels; the level's sprite tells its
// loading and its end in the log.
export const START_BUTTON = { x: 660, y: 450, w: 280, h: 70 };
export const QUIT_BUTTON = { x: 660, y: 530, w: 280, h: 70 };
export const GROUND_Y = 675;
export const LEVEL_LOADED = /LEVEL: started Data\/Level 1\.tmj: /;
export const LEVEL_CLOSED = /LEVEL: left Data\/Level 1\.tmj$/;
export const centre = (rect) => [rect.x + Math.floor(rect.w / 2), rect.y + Math.floor(rect.h / 2)];
export const CHROMIUM = process.env.PIPWICK_CHROMIUM || "/usr/bin/chromium";
// Generous limits: CI may run this next to other work on two cores.
export const EVENT_TIMEOUT = 30_000;

export class TestFailure extends Error {}

export function check(condition, message) {
  if (!condition) throw new TestFailure(message);
}

// ---- the web server ------------------------------------------------------------------------
const SERVER = fileURLToPath(new URL("../../tools/web/serve.py", import.meta.url));

// Serves the files of `root` with the game's own server (the one `make web-serve` runs), on
// 127.0.0.1 at a free port; resolves to { server, url } once it listens. `server.close()` ends it.
export function serve(root) {
  const child = spawn("python3", [SERVER, root, "0"], { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((done, fail) => {
    let said = "";
    let log = ""; // one line per request; shown only if the server fails to start
    child.stderr.on("data", (chunk) => { log = (log + chunk).slice(-2000); });
    child.on("error", fail);
    child.on("exit", (status) => fail(new TestFailure(`the web server ended with status ${status}:\n${log}`)));
    child.stdout.on("data", (chunk) => {
      said += chunk;
      const address = /served at (http:\/\/\S+\/)/.exec(said);
      if (address) done({ server: { close: () => child.kill() }, url: address[1] });
    });
  });
}

// ---- the browser ---------------------------------------------------------------------------
const CHROMIUM_FLAGS = [
  "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync",
  // WebGL without a GPU runs on SwiftShader, which Chromium only uses when told to.
  "--enable-unsafe-swiftshader",
  // Headless, no one clicks to allow sound; a real page gets its first click from "Start Game".
  "--autoplay-policy=no-user-gesture-required",
];

// Starts Chromium with a fresh profile; `viewport` is the page's size in CSS pixels, `device`
// more of playwright's context options (such as `hasTouch` for a touch screen).
export async function launchBrowser(viewport, device = {}) {
  const profile = mkdtempSync(join(tmpdir(), "pipwick-web-profile-"));
  const args = [...CHROMIUM_FLAGS];
  // The sandbox needs user namespaces that root does not get; as a normal user it stays on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args,
    viewport,
    acceptDownloads: true,
    ...device,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// One page of the game, with its console collected, like the desktop game's stderr.
export class GamePage {
  constructor(page) {
    this.page = page;
    this.log = [];
    page.on("console", (message) => this.log.push(message.text()));
    page.on("pageerror", (error) => this.log.push(`PAGE ERROR: ${error.message}`));
  }

  static async open(context, url) {
    const game = new GamePage(context.pages()[0] || (await context.newPage()));
    await game.load(url);
    return game;
  }

  // Loads the page; resolves to the milliseconds from navigation to the game's first frame.
  async load(url) {
    this.log.length = 0;
    await this.page.goto(url);
    return this.waitFirstFrame();
  }

  async waitFirstFrame() {
    await this.waitPage(() => window.pipwickFirstFrameAt !== undefined, "the game's first frame");
    return this.page.evaluate(() => window.pipwickFirstFrameAt);
  }

  // Waits until `predicate(arg)` holds in the page; a failure shows the end of the console.
  async waitPage(predicate, what, arg = null) {
    try {
      await this.page.waitForFunction(predicate, arg, { timeout: EVENT_TIMEOUT });
    } catch (error) {
      throw new TestFailure(`timed out waiting for ${what}; console:\n${this.log.slice(-20).join("\n")}`);
    }
  }

  count(pattern) {
    return this.log.filter((line) => pattern.test(line)).length;
  }

  async waitLogCount(pattern, count, what) {
    const deadline = Date.now() + EVENT_TIMEOUT;
    while (this.count(pattern) < count) {
      check(Date.now() < deadline, `timed out waiting for ${what}; console:\n${this.log.slice(-20).join("\n")}`);
      await this.page.waitForTimeout(20);
    }
  }

  // The page position (CSS pixels) of a game pixel: the canvas is scaled to fit the page.
  async pagePoint(x, y) {
    const box = await this.page.locator("#canvas").boundingBox();
    return {
      x: box.x + (x + 0.5) * box.width / WINDOW_SIZE.width,
      y: box.y + (y + 0.5) * box.height / WINDOW_SIZE.height,
    };
  }

  async moveMouse(x, y) {
    const point = await this.pagePoint(x, y);
    await this.page.mouse.move(point.x, point.y);
  }

  // A left click at game pixel (x, y), a frame's time between arriving, pressing and releasing.
  async click(x, y) {
    await this.moveMouse(x, y);
    await this.page.waitForTimeout(40);
    await this.page.mouse.down();
    await this.page.waitForTimeout(40);
    await this.page.mouse.up();
  }

  // A click as a quick player makes it: press, release and a move away to game pixel `away`,
  // back to back, so that all three may reach the game within one frame.
  async clickAndMoveAway(x, y, away) {
    await this.moveMouse(x, y);
    await this.page.waitForTimeout(40);
    const awayPoint = await this.pagePoint(...away);
    await this.page.mouse.down();
    await this.page.mouse.up();
    await this.page.mouse.move(awayPoint.x, awayPoint.y);
  }

  async key(name) {
    await this.page.keyboard.press(name, { delay: 40 });
  }

  async hold(name, milliseconds) {
    await this.page.keyboard.down(name);
    await this.page.waitForTimeout(milliseconds);
    await this.page.keyboard.up(name);
  }

  // Presses `keys` and resolves to the file the game then hands to the browser as a download.
  async download(keys, what) {
    const arriving = this.page.waitForEvent("download", { timeout: EVENT_TIMEOUT });
    await this.key(keys);
    const download = await arriving;
    const path = await download.path();
    check(path, `the ${what} download failed: ${await download.failure()}`);
    return { name: download.suggestedFilename(), bytes: readFileSync(path) };
  }

  // Presses F12 and returns the game's screenshot, decoded.
  async screenshot() {
    const { name, bytes } = await this.download("F12", "screenshot");
    check(/^screenshot\d{3}\.png$/.test(name), `the screenshot is called ${name}`);
    const image = decodePng(bytes);
    check(image.width === WINDOW_SIZE.width && image.height === WINDOW_SIZE.height,
      `the screenshot is ${image.width} x ${image.height}`);
    return image;
  }

  // Takes screenshots until two in a row are equal: the picture has stopped changing.
  async stillShot(what) {
    let previous = await this.screenshot();
    for (let tries = 0; tries < 60; ++tries) {
      await this.page.waitForTimeout(250);
      const shot = await this.screenshot();
      if (shot.equals(previous)) return shot;
      previous = shot;
    }
    throw new TestFailure(what);
  }

  // What the page shows in the canvas, as the player sees it (scaled to the page), decoded.
  async shownPicture() {
    return decodePng(await this.page.locator("#canvas").screenshot());
  }

  // The colour the page shows at game pixel (x, y).
  async shownPixel(x, y) {
    const shown = await this.shownPicture();
    const box = await this.page.locator("#canvas").boundingBox();
    return shown.pixel(Math.floor((x + 0.5) * box.width / WINDOW_SIZE.width),
      Math.floor((y + 0.5) * box.height / WINDOW_SIZE.height));
  }

  // The mean difference per channel between what the page shows in `box` (game pixels) and the
  // game's own picture `shot` there, each page pixel compared with the game pixel it shows.
  async shownDifference(shot, box) {
    const shown = await this.shownPicture();
    const scale = shown.width / WINDOW_SIZE.width;
    let total = 0;
    let count = 0;
    for (let y = Math.ceil(box.top * scale); y < Math.floor(box.bottom * scale); ++y) {
      for (let x = Math.ceil(box.left * scale); x < Math.floor(box.right * scale); ++x) {
        const want = shot.pixel(Math.floor((x + 0.5) / scale), Math.floor((y + 0.5) / scale));
        const got = shown.pixel(x, y);
        total += Math.abs(got[0] - want[0]) + Math.abs(got[1] - want[1]) + Math.abs(got[2] - want[2]);
        count += 3;
      }
    }
    return count ? total / count : 0;
  }

  // Waits until the game has ended (the loop stopped) and returns its exit status.
  async waitExit() {
    await this.waitPage(() => window.pipwickExitStatus !== undefined, "the game to end");
    return this.page.evaluate(() => window.pipwickExitStatus);
  }
}

// ---- pictures ------------------------------------------------------------------------------
// An 8-bit RGB picture: { width, height, pixel(x, y) -> [r, g, b] }.
export class Picture {
  constructor(width, height, rgb) {
    Object.assign(this, { width, height, rgb });
  }

  pixel(x, y) {
    const at = (y * this.width + x) * 3;
    return [this.rgb[at], this.rgb[at + 1], this.rgb[at + 2]];
  }

  // Bounding box { left, top, right, bottom } (right, bottom exclusive) of pixels where
  // `test(r, g, b, x, y)` holds, or null.
  bbox(test, area = { left: 0, top: 0, right: this.width, bottom: this.height }) {
    let found = null;
    for (let y = area.top; y < area.bottom; ++y) {
      for (let x = area.left; x < area.right; ++x) {
        const at = (y * this.width + x) * 3;
        if (!test(this.rgb[at], this.rgb[at + 1], this.rgb[at + 2], x, y)) continue;
        found ??= { left: x, top: y, right: x + 1, bottom: y + 1 };
        found.left = Math.min(found.left, x);
        found.right = Math.max(found.right, x + 1);
        found.bottom = y + 1;
      }
    }
    return found;
  }

  // Where this picture differs from `other` by more than `threshold` in some channel.
  differenceBox(other, threshold = 24) {
    return this.bbox((r, g, b, x, y) => {
      const [or, og, ob] = other.pixel(x, y);
      return Math.max(Math.abs(r - or), Math.abs(g - og), Math.abs(b - ob)) > threshold;
    });
  }

  equals(other) {
    return this.rgb.equals(other.rgb);
  }
}

export const sameColour = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// The game's red and its blends with the background, not greys or black.
export const isRed = (r, g, b) => r - g > 60 && r - b > 50;

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes the PNGs the game writes: 8 bits per channel, RGB or RGBA, not interlaced.
export function decodePng(bytes) {
  check(bytes.subarray(1, 4).toString() === "PNG", "not a PNG file");
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString();
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colourType, , , interlace] = body.subarray(8, 13);
      check(depth === 8 && (colourType === 2 || colourType === 6) && interlace === 0,
        `PNG kind not handled: depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
      channels = colourType === 2 ? 3 : 4;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? out[i - channels] : 0;
      const upLeft = i >= channels ? above[i - channels] : 0;
      const predicted = [0, left, above[i], (left + above[i]) >> 1, paeth(left, above[i], upLeft)][filter];
      out[i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p) rows.copy(rgb, p * 3, p * channels, p * channels + 3);
  return new Picture(width, height, rgb);
}

// ---- the data package ----------------------------------------------------------------------
// Packs `dataDir` as the page's preloaded Data/ with emscripten's own packager; resolves to
// the two files that replace the built ones: { js, data } as buffers.
export function packData(dataDir, packager) {
  const out = mkdtempSync(join(tmpdir(), "pipwick-web-data-"));
  try {
    execFileSync("python3", [packager, join(out, "pipwick.data"), "--preload", `${dataDir}@/Data`,
      `--js-output=${join(out, "pipwick-data.js")}`], { stdio: ["ignore", "ignore", "pipe"] });
    return { js: readFileSync(join(out, "pipwick-data.js")), data: readFileSync(join(out, "pipwick.data")) };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// Runs `body` with a server for `buildDir` and a browser; both end whatever happens.
export async function withBrowser(buildDir, viewport, body, device = {}) {
  const { server, url } = await serve(buildDir);
  let browser = null;
  try {
    browser = await launchBrowser(viewport, device);
    return await body(browser.context, url);
  } finally {
    if (browser) await browser.close();
    server.close();
  }
}
