// The page on a phone held sideways (844 x 390, a touch screen): the on-screen controls show,
// a tap on the canvas starts the game, holding the walk control walks Pipwick as long as it is
// held, by finger, pen or mouse alike, Back leaves the level, and upright the page asks to turn.
import { GROUND_Y, GamePage, LEVEL_CLOSED, LEVEL_LOADED, START_BUTTON, centre, check } from "./harness.mjs";

export const PHONE_SIDEWAYS = { width: 844, height: 390 };
export const TOUCH_SCREEN = { hasTouch: true };
const CONTROLS = ["#touch-left", "#touch-right", "#touch-jump", "#touch-back"];
const HOLD_MS = 300;

async function controlCentre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  check(box, `${selector} is not on the page`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A press held for a while by a mouse-like pointer: the mouse itself, or a pen.
function heldPress(pointerType) {
  return async (cdp, { x, y }) => {
    const press = { x, y, button: "left", clickCount: 1, ...(pointerType === "pen" ? { pointerType } : {}) };
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...press, button: "none" });
    await cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", ...press });
    await new Promise((done) => setTimeout(done, HOLD_MS));
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", ...press });
  };
}

// Each kind of pointer holds a control down for a while, then lets go, through Chromium's input.
const HOLDERS = {
  async touch(cdp, { x, y }) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
    await new Promise((done) => setTimeout(done, HOLD_MS));
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  },
  pen: heldPress("pen"),
  mouse: heldPress("mouse"),
};

async function shown(page, selectors) {
  return Promise.all(selectors.map((selector) => page.locator(selector).isVisible()));
}

export async function caseTouchControls(context, url) {
  const game = await GamePage.open(context, url);
  const page = game.page;
  const cdp = await context.newCDPSession(page);
  check((await shown(page, CONTROLS)).every(Boolean), `not every control shows on a touch screen: ${CONTROLS}`);
  check(!(await page.locator("#turn-device").isVisible()), "held sideways, the page still asks to turn the device");
  const canvas = await page.locator("#canvas").boundingBox();
  check(canvas.height === PHONE_SIDEWAYS.height, `held sideways, the game is ${canvas.width} x ${canvas.height} CSS px`);

  // A tap on Start Game, as a finger gives it.
  const start = await game.pagePoint(...centre(START_BUTTON));
  await page.touchscreen.tap(start.x, start.y);
  await game.waitLogCount(LEVEL_LOADED, 1, "the level to load after a tap on Start Game");

  // Each hold walks him further right and no further: he stands still once it is let go.
  const right = await controlCentre(page, "#touch-right");
  let before = await game.stillShot("Pipwick did not settle in the level");
  let reach = 0;
  for (const [kind, hold] of Object.entries(HOLDERS)) {
    await hold(cdp, right);
    const after = await game.stillShot(`Pipwick did not stop once the ${kind} let go of #touch-right`);
    const moved = before.differenceBox(after);
    check(moved && moved.bottom === GROUND_Y && moved.right > reach + 20 && moved.right < 1600,
      `holding #touch-right with a ${kind} did not walk him right along the ground: ${JSON.stringify(moved)}, ` +
        `he had reached x ${reach}`);
    console.log(`touch: a ${kind} on #touch-right walked him to x ${moved.right}`);
    reach = moved.right;
    before = after;
  }

  const closed = game.count(LEVEL_CLOSED);
  const back = await controlCentre(page, "#touch-back");
  await page.touchscreen.tap(back.x, back.y);
  await game.waitLogCount(LEVEL_CLOSED, closed + 1, "Back to leave the level");

  // Upright: only the request to turn shows, and it goes when the device is turned back.
  await page.setViewportSize({ width: PHONE_SIDEWAYS.height, height: PHONE_SIDEWAYS.width });
  check(await page.locator("#turn-device").isVisible(), "upright, the page does not ask to turn the device");
  check(!(await shown(page, CONTROLS)).some(Boolean), "upright, the controls still show");
  await page.setViewportSize(PHONE_SIDEWAYS);
  check(!(await page.locator("#turn-device").isVisible()), "turned back, the page still asks to turn the device");
}
