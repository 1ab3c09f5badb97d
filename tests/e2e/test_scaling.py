#!/usr/bin/python3
"""A scaled frame stays legible: in a window smaller than the frame, what the window shows is a
smooth (area-average) downscale of the frame, not a nearest-pixel one that drops whole rows and
columns of small text.

The window fits a 1366 x 768 screen under openbox (1321 x 743 inside). Its pixels, read from the
X server, are compared with an area-average resize of the game's own F12 capture of the same
frame, on the channel values where a nearest-pixel resize and the area average differ by more
than NOTICEABLE: there a nearest-pixel window is far off, a smooth one close.

On SDL's software renderer (what the game picks under Xvfb) the window must also be the exact area
average where text is; with SDL's OpenGL and OpenGL ES 2 renderers (Mesa's llvmpipe here), which
sample the frame bilinearly, only the mean is held to.

Usage: test_scaling.py BINARY SOURCE_DIR CASE
"""
import math
import sys
import time

import e2e
import test_faults
import test_level
import test_window
from e2e import Image, ImageChops, check

from PIL import ImageStat

SCREEN = (1366, 768)
WINDOW = (1321, 743)
NOTICEABLE = 16  # a difference between the two resizes that shows
LIMIT = 16.0  # the window's mean difference from the area average on those values
# Where text is, in frame pixels (the "Start Game" button; the error's first line): there each window
# pixel is also checked against the exact mean of the frame pixels it covers (PIL's box filter counts
# a frame pixel whole or not at all, by where its centre lies), within the rounding of two 8-bit passes.
MENU_TEXT = e2e.START_BUTTON
ERROR_TEXT = (10, 10, 400, 60)
EXACT_LIMIT = 2.0
# At a quarter of the frame, PIL's box filter is the exact mean of 4 x 4 pixels, and so are the CPU's
# area average and a GPU's halving twice: only rounding is left (bilinear sampling alone is off by 14).
QUARTER_LIMIT = 4.0


def legibility_error(window, capture):
    """Mean difference between the window's pixels and an area-average downscale of the capture,
    over the channel values where a nearest-pixel downscale differs from that by more than
    NOTICEABLE; with the number of those values."""
    area = capture.resize(window.size, Image.BOX)
    nearest = capture.resize(window.size, Image.NEAREST)
    total = count = 0
    for apart, off in zip(ImageChops.difference(nearest, area).split(), ImageChops.difference(window, area).split()):
        mask = apart.point(lambda v: 255 if v > NOTICEABLE else 0)
        values = ImageStat.Stat(mask).sum[0] / 255
        if values:
            total += ImageStat.Stat(off, mask=mask).mean[0] * values
            count += values
    check(count > 0, "the two resizes do not differ anywhere: nothing to measure")
    return total / count, int(count)


def exact_mean(frame, size, x, y):
    """The mean colour of the frame's pixels under window pixel (x, y), each weighted by how much of
    it the window pixel covers."""
    across, down = frame.width / size[0], frame.height / size[1]
    total = [0.0, 0.0, 0.0]
    for j in range(int(y * down), min(frame.height, math.ceil((y + 1) * down))):
        height = min(j + 1, (y + 1) * down) - max(j, y * down)
        for i in range(int(x * across), min(frame.width, math.ceil((x + 1) * across))):
            weight = height * (min(i + 1, (x + 1) * across) - max(i, x * across))
            for channel, value in enumerate(frame.getpixel((i, j))):
                total[channel] += weight * value
    return [value / (across * down) for value in total]


def worst_off_exact_mean(window, capture, text):
    """The largest difference of a channel of a window pixel from its exact mean, over the window
    pixels that show the frame's rectangle `text`."""
    x, y, width, height = text
    scale = window.width / capture.width
    left, top, right, bottom = int(x * scale), int(y * scale), int((x + width) * scale), int((y + height) * scale)
    return max(abs(expected - shown)
               for y in range(top, bottom) for x in range(left, right)
               for expected, shown in zip(exact_mean(capture, window.size, x, y), window.getpixel((x, y))))


def fitted_window(session, renderer):
    """Starts the game (on `renderer`, SDL's name, or the game's own choice for None) and waits until
    its window fits the screen; the window must be WINDOW."""
    session.start_game(**({"SDL_RENDER_DRIVER": renderer} if renderer else {}))
    # Under Xvfb there is no GPU, and the game's own choice is the software renderer.
    session.wait_log_count(rf"WINDOW: Opened, drawing with the {renderer or 'software'} renderer", 1,
                           f"the game to draw with the {renderer or 'software'} renderer")
    session.wait_log_count(r"WINDOW: Fitted to the display", 1, "the window to fit the display")
    e2e.wait_for(lambda: test_window.fitted(session, *SCREEN), e2e.EVENT_TIMEOUT, "the window to fit the screen")
    geometry = test_window.settled_geometry(session, *WINDOW)
    session.move_mouse(5, 5)
    return geometry


def check_legible(session, what, text, exact, size=WINDOW, limit=LIMIT):
    """The window's pixels against the capture, once the picture has stopped changing."""
    capture = e2e.screenshot_when_still(session, 0.2, f"the {what} to stand still")
    window = test_window.window_pixels(session)
    check(window.size == size, f"the window's pixels are {window.size}, not {size}")
    error, count = legibility_error(window, capture)
    print(f"{what} at {size[0]} x {size[1]}: mean difference from the area average {error:.1f} "
          f"over the {count} channel values where nearest and area-average resizes differ by more than {NOTICEABLE}")
    check(error <= limit, f"the {what} is not a smooth downscale: mean difference {error:.1f} > {limit}")
    if not exact:
        return
    worst = worst_off_exact_mean(window, capture, text)
    print(f"{what}: where the frame's {text} shows, at most {worst:.1f} off the exact mean of the frame pixels "
          f"each window pixel covers")
    check(worst <= EXACT_LIMIT, f"the {what}'s text is not an area average: {worst:.1f} off > {EXACT_LIMIT}")


def menu(renderer):
    def case(binary, source_dir):
        with e2e.Session(binary, source_dir, screen=f"{SCREEN[0]}x{SCREEN[1]}x24", window_manager=True) as session:
            fitted_window(session, renderer)
            check_legible(session, "menu", MENU_TEXT, exact=renderer is None)
    return case


def error_screen(renderer):
    def case(binary, source_dir):
        with e2e.Session(binary, source_dir, screen=f"{SCREEN[0]}x{SCREEN[1]}x24", window_manager=True) as session:
            test_faults.edit_level(test_faults.add_object_layer)(session)
            geometry = fitted_window(session, renderer)
            session.click(*test_window.frame_to_window(geometry, *e2e.centre(e2e.START_BUTTON)))
            test_faults.wait_for_error_screen(session)
            time.sleep(0.2)
            check_legible(session, "error screen", ERROR_TEXT, exact=renderer is None)
    return case


def window_when_still(session):
    """The window's pixels once two readings a few frames apart are the same."""
    return e2e.screenshot_when_still(session, 0.2, "the window's picture did not stand still",
                                     take=lambda: test_window.window_pixels(session))


def case_level_walked(binary, source_dir):
    """While Pipwick walks, only the parts of the window that its steps reach are scaled anew; once
    it stands, the window must show what scaling the whole frame shows (after the window comes back
    from being minimized, which redraws and rescales all of it)."""
    with e2e.Session(binary, source_dir, screen=f"{SCREEN[0]}x{SCREEN[1]}x24", window_manager=True) as session:
        geometry = fitted_window(session, None)
        test_window.start_level_in(session, geometry)
        for key in ("Right", "Left"):
            test_level.hold(session, key, 0.4)
        walked = window_when_still(session)
        session.xdotool("windowminimize", "--sync", session.window)
        session.xdotool("windowmap", "--sync", session.window)
        session.xdotool("windowactivate", "--sync", session.window)
        redrawn = window_when_still(session)
        differing = e2e.difference_bbox(walked, redrawn, threshold=0)
        check(differing is None, f"the walked frame differs from the one scaled whole in {differing}")
        print("walked and then scaled whole: the same window pixels")


def small_window(renderer):
    """A quarter of the frame's size: each window pixel covers 4 x 4 frame pixels, which bilinear
    sampling alone would mostly skip."""
    def case(binary, source_dir):
        quarter = (e2e.WINDOW_SIZE[0] // 4, e2e.WINDOW_SIZE[1] // 4)
        with e2e.Session(binary, source_dir, screen=f"{SCREEN[0]}x{SCREEN[1]}x24", window_manager=True) as session:
            fitted_window(session, renderer)
            session.xdotool("windowsize", "--sync", session.window, str(quarter[0]), str(quarter[1]))
            test_window.settled_geometry(session, *quarter)
            check_legible(session, "menu", MENU_TEXT, exact=renderer is None, size=quarter, limit=QUARTER_LIMIT)
    return case


CASES = {
    "menu": menu(None),
    "error_screen": error_screen(None),
    "menu_opengl": menu("opengl"),
    "error_screen_opengl": error_screen("opengl"),
    "menu_opengles2": menu("opengles2"),
    "error_screen_opengles2": error_screen("opengles2"),
    "level_walked": case_level_walked,
    "small_window": small_window(None),
    "small_window_opengl": small_window("opengl"),
}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
