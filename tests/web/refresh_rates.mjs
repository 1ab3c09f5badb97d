// The game's speed on displays of other refresh rates: the page's requestAnimationFrame is
// replaced, before the game loads, by one that refreshes at 45 to 144 Hz, and Pipwick walks
// right for a second of real time at each. He walks the same distance at every rate, within
// one step of the game's 600 px a second.
import { GamePage, check } from "./harness.mjs";

const RATES = [45, 60, 75, 90, 120, 144];
const WALK_SPEED = 600; // px a second: 10 px a step, 60 steps a second
const STEP = 10;
const HOLD_MS = 1000;
const START_LEFT = 752; // his ink's left edge where he stands at the start
const FEET_ROWS = { top: 560, bottom: 676 };

// Stands in for the display: calls the page's requestAnimationFrame callbacks `hertz` times a
// second on a grid of refresh times; a refresh that comes late passes over those it missed, as a
// display's do. `window.pipwickRefresh.after`, when set, runs after each refresh's callbacks with
// the time the refresh came.
function emulateRefreshRate(hertz) {
  const period = 1000 / hertz;
  const origin = performance.now();
  const state = { hertz, after: null };
  let waiting = [];
  let index = 0;
  let timer = null;
  const refresh = () => {
    timer = null;
    const at = performance.now();
    const callbacks = waiting;
    waiting = [];
    for (const callback of callbacks) callback(at);
    if (state.after) state.after(at);
    if (waiting.length) schedule();
  };
  const schedule = () => {
    index = Math.max(index + 1, Math.ceil((performance.now() - origin) / period));
    timer = setTimeout(refresh, Math.max(0, origin + index * period - performance.now()));
  };
  window.pipwickRefresh = state;
  window.requestAnimationFrame = (callback) => {
    waiting.push(callback);
    if (timer === null) schedule();
    return waiting.length;
  };
}

// Holds Right from one refresh to the first refresh `holdMs` later, the key going down and up
// right after those refreshes' frames; resolves to the two refreshes' times.
function holdRightFor(holdMs) {
  return new Promise((done) => {
    const key = (type) => document.dispatchEvent(new KeyboardEvent(type,
      { key: "ArrowRight", code: "ArrowRight", keyCode: 39, bubbles: true }));
    let downAt = null;
    window.pipwickRefresh.after = (at) => {
      if (downAt === null) {
        key("keydown");
        downAt = at;
      } else if (at - downAt >= holdMs) {
        key("keyup");
        window.pipwickRefresh.after = null;
        done({ downAt, upAt: at });
      }
    };
  });
}

// How far he walked between two pictures of the level: the left edge of his ink where he now
// stands, against where he stood.
function walkedDistance(before, after) {
  const area = { left: START_LEFT + 100, top: FEET_ROWS.top, right: 1600, bottom: FEET_ROWS.bottom };
  const moved = after.bbox((r, g, b, x, y) => {
    const [or, og, ob] = before.pixel(x, y);
    return Math.max(Math.abs(r - or), Math.abs(g - og), Math.abs(b - ob)) > 24;
  }, area);
  check(moved, "Pipwick is nowhere to the right of where he stood");
  return moved.left - START_LEFT;
}

// `startLevel(game)` clicks Start Game and waits for the level.
export async function caseRefreshRates(context, url, startLevel) {
  const walks = [];
  for (const hertz of RATES) {
    const page = await context.newPage();
    try {
      await page.addInitScript(emulateRefreshRate, hertz);
      const game = new GamePage(page);
      await game.load(url);
      await startLevel(game);
      const standing = await game.stillShot(`the level did not settle at ${hertz} Hz`);
      const { downAt, upAt } = await page.evaluate(holdRightFor, HOLD_MS);
      const walked = await game.stillShot(`Pipwick did not stop at ${hertz} Hz`);
      const distance = walkedDistance(standing, walked);
      const held = upAt - downAt;
      const expected = WALK_SPEED * held / 1000;
      walks.push({ hertz, distance, held });
      console.log(`${hertz} Hz: walked ${distance} px in ${held.toFixed(1)} ms of Right (${expected.toFixed(1)} px in real time)`);
      check(Math.abs(distance - expected) <= STEP,
        `at ${hertz} Hz Pipwick walked ${distance} px in ${held.toFixed(1)} ms, want ${expected.toFixed(1)} within a step`);
    } finally {
      await page.close();
    }
  }
  const perSecond = walks.map(({ hertz, distance, held }) => `${hertz} Hz ${(distance * 1000 / held).toFixed(0)}`);
  console.log(`walking speed, px a second: ${perSecond.join(", ")}`);
}
