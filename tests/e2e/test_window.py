#!/usr/bin/python3
"""The window on real screens: it fits small ones, scales the frame when resized or full screen,
costs next to nothing while minimized or unmapped, and says why when there is no display.

Window geometry is read with python-xlib: the game's window, where it is on the screen and the
frame openbox draws around it (_NET_FRAME_EXTENTS). Whatever the window's size, screenshots
must be the 1600 x 900 frame with Pipwick standing on the ground line.

Usage: test_window.py BINARY SOURCE_DIR CASE
"""
import os
import re
import subprocess
import sys
import time

import e2e
import test_level
from e2e import check

from Xlib import display as xdisplay

SMALL_SCREENS = [(1366, 768), (1280, 720)]
FRAME_W, FRAME_H = e2e.WINDOW_SIZE
CPU_SECONDS = 3.0
# A hidden window sleeps through its frames: a few hundredths of a core. The bound is far above
# that, and far below the tenths of a core that drawing costs, so it cannot flake either way.
HIDDEN_CPU_LIMIT = 0.2


class Geometry:
    """The game's window as the X server has it: inside (client) and frame, in screen pixels."""

    def __init__(self, session):
        dpy = xdisplay.Display(session.xvfb.display)
        try:
            window = dpy.create_resource_object("window", int(session.window))
            size = window.get_geometry()
            origin = window.translate_coords(dpy.screen().root, 0, 0)
            self.x, self.y = -origin.x, -origin.y
            self.width, self.height = size.width, size.height
            extents = window.get_full_property(dpy.intern_atom("_NET_FRAME_EXTENTS"), 0)
            self.left, self.right, self.top, self.bottom = extents.value if extents else (0, 0, 0, 0)
        finally:
            dpy.close()

    def outer(self):
        return (self.x - self.left, self.y - self.top,
                self.x + self.width + self.right, self.y + self.height + self.bottom)

    def __repr__(self):
        return f"{self.width}x{self.height} at ({self.x}, {self.y}), frame {self.outer()}"


def frame_to_window(geometry, x, y):
    """Where frame pixel (x, y) shows in the window: scaled to fit, centred between bars."""
    scale = min(geometry.width / FRAME_W, geometry.height / FRAME_H)
    left = (geometry.width - FRAME_W * scale) / 2
    top = (geometry.height - FRAME_H * scale) / 2
    return int(left + x * scale), int(top + y * scale)


def wait_shown_size(session, width, height):
    """Waits until the game has seen its window become width x height."""
    session.wait_log_count(rf"WINDOW: Window is {width} x {height};", 1, f"the game to see a {width} x {height} window")


def settled_geometry(session, width, height):
    """Waits until the game has seen its window become width x height, and the window manager
    has stopped moving it (the pointer is placed relative to where the window is then), and
    returns its geometry."""
    wait_shown_size(session, width, height)

    def settled():
        first = Geometry(session)
        time.sleep(0.1)
        second = Geometry(session)
        same = (first.x, first.y, first.width, first.height) == (second.x, second.y, second.width, second.height)
        return second if same and (second.width, second.height) == (width, height) else None
    return e2e.wait_for(settled, e2e.EVENT_TIMEOUT, f"the {width} x {height} window to stay in place")


def start_level_in(session, geometry):
    """Clicks "Start Game" where the scaled frame shows it; fails unless the level loads."""
    e2e.start_level(session, at=frame_to_window(geometry, *e2e.centre(e2e.START_BUTTON)))


def check_level_frame(session):
    """Screenshots are the 1600 x 900 frame (e2e.screenshot checks the size), with Pipwick at
    the start: feet on the ground line, in the middle."""
    sprite = test_level.Sprite(session.data_path("pipwick.png"))
    start = session.screenshot()
    background = test_level.background_without_character(session)
    test_level.check_ground_line(background)
    pose = test_level.find_pose(start, background, sprite)
    print(f"in a {Geometry(session).width} x {Geometry(session).height} window: {pose}")
    check((pose.x, pose.feet) == (test_level.START_X, test_level.GROUND_Y),
          f"Pipwick at the start: {pose}, want x {test_level.START_X}, feet {test_level.GROUND_Y}")


def window_pixels(session):
    """What the window shows on the screen, as an RGB image of its inside."""
    return e2e.window_picture(session, session.window)


def case_fits_small_screens(binary, source_dir):
    for width, height in SMALL_SCREENS:
        with e2e.Session(binary, source_dir, screen=f"{width}x{height}x24", window_manager=True) as session:
            session.start_game()
            session.wait_log_count(r"WINDOW: Fitted to the display", 1, "the window to fit the display")
            geometry = e2e.wait_for(lambda: fitted(session, width, height), e2e.EVENT_TIMEOUT,
                                    f"the window and its frame to fit a {width} x {height} screen")
            print(f"{width} x {height} screen: window {geometry}")
            # As large as fits: the frame's shape, filling the screen's height or width to a pixel.
            room_w = width - geometry.left - geometry.right
            room_h = height - geometry.top - geometry.bottom
            check(abs(geometry.width * FRAME_H - geometry.height * FRAME_W) <= FRAME_W,
                  f"the window {geometry.width} x {geometry.height} is not 16:9")
            check(room_w - geometry.width <= 1 or room_h - geometry.height <= 1,
                  f"the window {geometry} could be larger on a {width} x {height} screen")
            start_level_in(session, geometry)
            session.screenshot()


def fitted(session, width, height):
    geometry = Geometry(session)
    left, top, right, bottom = geometry.outer()
    inside = left >= 0 and top >= 0 and right <= width and bottom <= height and geometry.top > 0
    return geometry if inside else None


def case_resized(binary, source_dir):
    with e2e.Session(binary, source_dir, window_manager=True) as session:
        session.start_game()
        # Taller than 16:9, so bars above and below.
        session.xdotool("windowsize", "--sync", session.window, "1000", "700")
        geometry = settled_geometry(session, 1000, 700)
        shown = window_pixels(session)
        check(shown.getpixel((500, 10)) == e2e.BLACK and shown.getpixel((500, 690)) == e2e.BLACK,
              "no black bars above and below the frame")
        check(shown.getpixel((5, 350)) == e2e.RAYWHITE, "the menu does not reach the window's sides")
        start_level_in(session, geometry)
        check_level_frame(session)


def case_fullscreen(binary, source_dir):
    with e2e.Session(binary, source_dir, window_manager=True) as session:
        session.start_game()
        before = Geometry(session)
        session.key("F11")
        session.wait_log_count(r"WINDOW: Entered full screen", 1, "F11 to make the window full screen")
        geometry = settled_geometry(session, 1920, 1080)
        check((geometry.x, geometry.y) == (0, 0), f"the full-screen window is not at the screen's corner: {geometry}")
        start_level_in(session, geometry)
        check_level_frame(session)
        session.key("alt+Return")
        session.wait_log_count(r"WINDOW: Left full screen", 1, "Alt+Enter to leave full screen")
        after = e2e.wait_for(lambda: same_size(session, before), e2e.EVENT_TIMEOUT, "the window's old size back")
        print(f"before full screen {before}, after {after}")
        session.key("Escape")
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape twice did not end the game")


def same_size(session, before):
    geometry = Geometry(session)
    return geometry if (geometry.width, geometry.height) == (before.width, before.height) else None


def cpu_share(session, seconds):
    """Cores the game used over `seconds` (user and system time of all its threads)."""
    def ticks():
        with open(f"/proc/{session.game.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    start, began = ticks(), time.monotonic()
    time.sleep(seconds)
    return (ticks() - start) / os.sysconf("SC_CLK_TCK") / (time.monotonic() - began)


def case_hidden(binary, source_dir):
    with e2e.Session(binary, source_dir, window_manager=True) as session:
        session.start_game()
        e2e.start_level(session)
        shares = {"shown": cpu_share(session, CPU_SECONDS)}
        session.xdotool("windowminimize", "--sync", session.window)
        shares["minimized"] = cpu_share(session, CPU_SECONDS)
        session.xdotool("windowmap", "--sync", session.window)
        session.xdotool("windowactivate", "--sync", session.window)
        session.xdotool("windowunmap", "--sync", session.window)
        shares["unmapped"] = cpu_share(session, CPU_SECONDS)
        session.xdotool("windowmap", "--sync", session.window)
        print("CPU share of a core in the level: " + ", ".join(f"{k} {v:.3f}" for k, v in shares.items()))
        for state in ("minimized", "unmapped"):
            check(shares[state] < HIDDEN_CPU_LIMIT, f"{state}, the game still uses {shares[state]:.2f} of a core")
        # Back on screen, it draws again: a screenshot of the level, and Escape still works.
        session.xdotool("windowactivate", "--sync", session.window)
        session.screenshot()
        e2e.back_to_menu(session)


def run_without_display(binary, source_dir, **env):
    """Runs the game with the given display variables (and no video driver asked for); returns
    its exit status and stderr."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    environment.update(SDL_AUDIODRIVER="dummy", **env)
    result = subprocess.run([os.path.abspath(binary)], cwd=source_dir, env=environment, capture_output=True,
                            text=True, timeout=e2e.START_TIMEOUT)
    return result.returncode, result.stderr


def case_no_display(binary, source_dir):
    cases = [
        ({}, "pipwick: Failed to create Window: no display: DISPLAY and WAYLAND_DISPLAY are unset"),
        ({"DISPLAY": ":4242"}, "pipwick: Failed to create Window: no display: could not connect to DISPLAY=:4242"),
    ]
    for env, message in cases:
        status, stderr = run_without_display(binary, source_dir, **env)
        print(f"{env or 'no display variables'}: status {status}; {stderr.strip().splitlines()[-1:]}")
        check(status == 1, f"with {env or 'no display variables'} the game exited with {status}, not 1")
        check(re.search(rf"^{re.escape(message)}$", stderr, re.MULTILINE),
              f"stderr does not say {message!r}:\n{stderr}")
    # Asked for by name, a headless driver runs: the game opens its window and plays unseen.
    with e2e.Session(binary, source_dir) as session:
        session.start_game(wait_for_window=False, SDL_VIDEODRIVER="dummy", DISPLAY="")
        session.wait_log_count(r"INFO: AUDIO: Device opened", 1, "the game to start on the dummy driver")
        session.assert_running("the game to keep running on the dummy driver")


CASES = {
    "fits_small_screens": case_fits_small_screens,
    "resized": case_resized,
    "fullscreen": case_fullscreen,
    "hidden": case_hidden,
    "no_display": case_no_display,
}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
