// On-screen controls for phones and tablets: shown on a touch device, each held as its key is
// held. They speak to the game as the keyboard does, through the keys' own DOM events.
(function () {
  "use strict";

  const page = document.documentElement;
  // Each control, the key it holds: `code` is what the game reads, `key` what a keyboard sends.
  const CONTROLS = {
    "touch-left": { key: "ArrowLeft", code: "ArrowLeft", keyCode: 37 },
    "touch-right": { key: "ArrowRight", code: "ArrowRight", keyCode: 39 },
    "touch-jump": { key: "ArrowUp", code: "ArrowUp", keyCode: 38 },
    "touch-back": { key: "Escape", code: "Escape", keyCode: 27 },
  };

  // The controls show on a device whose main pointer is a finger, or from its first touch on.
  function showControls() {
    page.classList.add("touch");
  }
  const coarse = window.matchMedia("(pointer: coarse)");
  if (coarse.matches) showControls();
  coarse.addEventListener("change", (event) => event.matches && showControls());
  window.addEventListener("pointerdown", (event) => event.pointerType === "touch" && showControls(), { capture: true });

  // Held sideways, the game takes the whole screen from the first touch on: a page may ask for
  // that only while it handles a touch. A player who leaves full screen is not asked again.
  let fullScreenAsked = false;
  window.addEventListener("pointerdown", (event) => {
    if (event.pointerType !== "touch" || fullScreenAsked || document.fullscreenElement || !page.requestFullscreen) return;
    if (!window.matchMedia("(orientation: landscape)").matches) return;
    fullScreenAsked = true;
    page.requestFullscreen({ navigationUI: "hide" }).catch(() => { fullScreenAsked = false; });
  }, { capture: true });

  function sendKey(type, key) {
    const event = new KeyboardEvent(type, { key: key.key, code: key.code, bubbles: true, cancelable: true });
    // Older readers of keys go by the number; the constructor cannot set it.
    Object.defineProperty(event, "keyCode", { value: key.keyCode });
    Object.defineProperty(event, "which", { value: key.keyCode });
    window.dispatchEvent(event);
  }

  // A control is held while any pointer that pressed it is down: a finger, a pen or the mouse.
  // Each press is captured, so that the control lets go where the finger lifts, on it or not.
  const releases = [];
  for (const [id, key] of Object.entries(CONTROLS)) {
    const control = document.getElementById(id);
    const pressing = new Set();
    const press = (event) => {
      event.preventDefault();
      control.setPointerCapture(event.pointerId);
      if (pressing.size === 0) sendKey("keydown", key);
      pressing.add(event.pointerId);
      control.classList.add("held");
    };
    const release = (event) => {
      if (!pressing.delete(event.pointerId) || pressing.size > 0) return;
      sendKey("keyup", key);
      control.classList.remove("held");
    };
    control.addEventListener("pointerdown", press);
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) control.addEventListener(type, release);
    control.addEventListener("contextmenu", (event) => event.preventDefault());
    releases.push(() => [...pressing].forEach((pointerId) => release({ pointerId })));
  }
  // A page put away lets go of everything, as a keyboard's keys are let go when it loses focus.
  document.addEventListener("visibilitychange", () => document.hidden && releases.forEach((letGo) => letGo()));
})();
