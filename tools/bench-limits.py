#!/usr/bin/python3
"""Figures for oversized assets in the real game under Xvfb: how soon a 20000 x 20000 picture
and a sound file over 64 MiB are refused, and the game's peak memory by then, next to the same
figures for the level's own assets loading normally.

Usage: tools/bench-limits.py [BUILD_DIR]   (make bench runs it; it only reports, never fails)

Each figure is one start of the game: from the click on "Start Game" (its button release) to
the log line that ends loading (the character's texture loaded, or the error screen's first
line), and VmHWM from /proc when that line is there.
"""
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e  # noqa: E402
import test_faults  # noqa: E402  (huge_png, grow_to, overwrite)

CASES = [
    ("level assets as shipped", None, r"INFO: TEXTURE: loaded Data/pipwick\.png"),
    ("pipwick.png 20000 x 20000", test_faults.overwrite("pipwick.png", test_faults.huge_png(20000, 20000)),
     r"INFO: ERROR SCREEN: "),
    ("footstep-grass-A.mp3 of 64 MiB + 1", test_faults.grow_to("footstep-grass-A.mp3", 64 * 1024 * 1024 + 1),
     r"INFO: ERROR SCREEN: "),
]


def measure(binary, breaker, done):
    with e2e.Session(binary, ROOT) as session:
        if breaker:
            breaker(session)
        session.start_game()
        session.move_mouse(*e2e.centre(e2e.START_BUTTON))
        time.sleep(0.1)
        session.xdotool("mousedown", "1")
        time.sleep(0.05)
        session.xdotool("mouseup", "1")
        clicked = time.monotonic()
        session.wait_log_count(done, 1, "loading to end")
        seconds = time.monotonic() - clicked
        peak_mb = session.proc_status("VmHWM") / 1024
        session.stop_game()
        return seconds, peak_mb


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build"
    binary = os.path.join(build_dir, "pipwick")
    print("From the click on Start Game to the end of loading, and the peak memory by then:")
    for label, breaker, done in CASES:
        seconds, peak_mb = measure(binary, breaker, done)
        print(f"  {label:36s} {seconds * 1000:7.0f} ms, VmHWM {peak_mb:6.1f} MB")


if __name__ == "__main__":
    main()
