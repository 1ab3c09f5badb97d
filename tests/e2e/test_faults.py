#!/usr/bin/python3
"""Broken or missing assets, and a missing audio device, as a player meets them.

Each asset case breaks one file in the scratch copy of Data/, clicks "Start Game" and expects
the error screen: the exact message in red at (20, 20) on black. The message is checked by
comparing the screenshot with the same message drawn by the game's own error-screen function
(error_text_reference), so a wrong word fails, not only missing text. Escape (or the close
button) must then end the game with status 1.

Usage: test_faults.py BINARY SOURCE_DIR CASE REFERENCE_TOOL BOX_REFERENCE_TOOL
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

import e2e
from e2e import Image, ImageChops, check

LEVEL = "Level 1.tmj"
LEVEL_FAILED = "Failed to load tile-map Data/Level 1.tmj. Error: "
NOT_AN_IMAGE = b"this is not a PNG file\n"
NOT_A_SOUND = b"this is not an MP3 file\n" * 8
TEXT_ORIGIN = (20, 20)
LINE_HEIGHT = 30
PIXEL_TOLERANCE = 8  # both pictures come from the same renderer; allow rounding only


def remove(name):
    def apply(session):
        os.remove(session.data_path(name))
    return apply


def overwrite(name, content):
    def apply(session):
        with open(session.data_path(name), "wb") as broken:
            broken.write(content)
    return apply


def huge_png(width, height):
    """A PNG header for a picture of that size, followed by pixel data that is not valid: if
    decoding ever started, it would fail with another reason, after allocating gigabytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"\0" * 64) +
            chunk(b"IEND", b""))


def dangling_link(name):
    """The file becomes a link to one that is gone. (Without an entry of that name at all, a
    Data/ holding no level is not the game's data folder, and the game looks elsewhere.)"""
    def apply(session):
        os.remove(session.data_path(name))
        os.symlink("gone.tmj", session.data_path(name))
    return apply


def grow_to(name, size):
    """Makes the file `size` bytes long (sparse: it costs no disk space)."""
    def apply(session):
        os.truncate(session.data_path(name), size)
    return apply


def level_data(session):
    """The level's map, as read from the session's Data/."""
    with open(session.data_path(LEVEL)) as level:
        return json.load(level)


def edit_level(change):
    def apply(session):
        data = level_data(session)
        change(data)
        with open(session.data_path(LEVEL), "w") as level:
            json.dump(data, level)
    return apply


def truncate_level(session):
    path = session.data_path(LEVEL)
    size = os.path.getsize(path)
    with open(path, "r+b") as level:
        level.truncate(size // 2)


def add_object_layer(data):
    data["layers"].append({"type": "objectgroup", "name": "Things", "id": 999, "objects": [],
                           "opacity": 1, "visible": True, "x": 0, "y": 0, "draworder": "topdown"})


def image_tileset(session):
    """The level's first tile set that lives in the map file itself and has one image."""
    for tileset in level_data(session)["tilesets"]:
        if "image" in tileset:
            return tileset
    raise e2e.TestFailure("the level has no tile set with an image")


def tileset_image(session):
    """The image of image_tileset."""
    return image_tileset(session)["image"]


def first_image_layer(session, part="image"):
    """The image (or the name) of the level's first top-level image layer."""
    for layer in level_data(session)["layers"]:
        if layer["type"] == "imagelayer":
            return layer[part]
    raise e2e.TestFailure("the level has no top-level image layer")


def tileset_user(session):
    """How the second line names the tile set whose image tileset_image gives."""
    return f"tile set '{image_tileset(session)['name']}'"


NO_FILE = "No such file or directory"

# The second line of the error screen: the library's or system's reason, for the engine's
# failures. A map's errors carry their reason in their own text and have no second line.
REASONS = {
    "sprite_sheet_missing": NO_FILE,
    "sprite_sheet_broken": "not a picture the game reads (PNG, JPEG or BMP)",
    "footstep_a_missing": NO_FILE,
    "footstep_a_broken": "Unrecognized audio format",
    "footstep_b_missing": NO_FILE,
    "footstep_b_broken": "Unrecognized audio format",
    # a map's image: the second line names what uses it
    "tileset_image_missing": lambda s: f"used by {tileset_user(s)}: {NO_FILE}",
    "image_layer_missing": lambda s: f"used by image layer '{first_image_layer(s, 'name')}': {NO_FILE}",
    "sprite_sheet_huge": "image is 20000 x 20000; at most 16384 x 16384",
    "footstep_a_huge": "file is 67108865 bytes; at most 67108864 (64 MiB)",
    # the map checker's words for the layer, under the game's text
    "level_object_layer": "object layer 'Things' (id 999): the game draws no object layers, so move it out of this "
                          "map, or delete it",
}

# name -> (how to break the copy, the message shown: a string, or a function of the session
#          for names found in the level; prefix-only when the tail is the parser's own words)
FAULTS = {
    "sprite_sheet_missing": (remove("pipwick.png"), "Failed to load Texture from file: Data/pipwick.png"),
    "sprite_sheet_broken": (overwrite("pipwick.png", NOT_AN_IMAGE),
                            "Failed to load Texture from file: Data/pipwick.png"),
    "footstep_a_missing": (remove("footstep-grass-A.mp3"),
                           "Failed to load Sound from file: Data/footstep-grass-A.mp3"),
    "footstep_a_broken": (overwrite("footstep-grass-A.mp3", NOT_A_SOUND),
                          "Failed to load Sound from file: Data/footstep-grass-A.mp3"),
    "footstep_b_missing": (remove("footstep-grass-B.mp3"),
                           "Failed to load Sound from file: Data/footstep-grass-B.mp3"),
    "footstep_b_broken": (overwrite("footstep-grass-B.mp3", NOT_A_SOUND),
                          "Failed to load Sound from file: Data/footstep-grass-B.mp3"),
    "sprite_sheet_huge": (overwrite("pipwick.png", huge_png(20000, 20000)),
                          "Failed to load Texture from file: Data/pipwick.png"),
    "footstep_a_huge": (grow_to("footstep-grass-A.mp3", 64 * 1024 * 1024 + 1),
                        "Failed to load Sound from file: Data/footstep-grass-A.mp3"),
    "level_missing": (dangling_link(LEVEL), LEVEL_FAILED + "File not found: Data/Level 1.tmj"),
    "level_invalid_json": (truncate_level, ("prefix", LEVEL_FAILED)),
    "level_object_layer": (edit_level(add_object_layer), "ERROR: Unsupported Tileson layer type 2"),
    "tileset_image_missing": (lambda s: os.remove(s.data_path(tileset_image(s))),
                              lambda s: f"Failed to load Texture from file: ./Data/{tileset_image(s)}"),
    "image_layer_missing": (lambda s: os.remove(s.data_path(first_image_layer(s))),
                            lambda s: f"Failed to load Texture from file: ./Data/{first_image_layer(s)}"),
}


def reference_picture(session, tool, message, reason=None):
    out = os.path.join(session.workdir, "reference.rgba")
    result = subprocess.run([tool, out, message] + ([reason] if reason else []), env=session.env(),
                            capture_output=True, text=True,
                            timeout=e2e.START_TIMEOUT)
    check(result.returncode == 0, f"error_text_reference failed: {result.stderr.strip()}")
    with open(out, "rb") as raw:
        return Image.frombytes("RGBA", e2e.WINDOW_SIZE, raw.read()).convert("RGB")


def wait_for_error_screen(session):
    """Takes screenshots until the picture is the error screen's black."""
    deadline = time.monotonic() + e2e.EVENT_TIMEOUT
    while True:
        shot = session.screenshot()
        if shot.getpixel((5, 5)) == e2e.BLACK and shot.getpixel((1595, 895)) == e2e.BLACK:
            return shot
        check(time.monotonic() < deadline, "the error screen did not appear")
        time.sleep(0.1)


def check_message(shot, reference, kind, message):
    text = e2e.red_bbox(shot)
    check(text is not None, "no red text on the error screen")
    check(abs(text[0] - TEXT_ORIGIN[0]) <= 3 and abs(text[1] - TEXT_ORIGIN[1]) <= 6,
          f"the text starts at {text[:2]}, not at {TEXT_ORIGIN}")
    expected = e2e.red_bbox(reference)
    area = (0, 0, *e2e.WINDOW_SIZE)
    if kind == "prefix":
        # Only the known beginning, on the first line; the text must go on after it.
        area = (0, 0, expected[2] - 2, TEXT_ORIGIN[1] + LINE_HEIGHT)
        check(text[2] > expected[2] + 5, f"the message ends at x {text[2]}, before its beginning does")
    diff = ImageChops.difference(shot.crop(area), reference.crop(area)).convert("L")
    wrong = diff.point(lambda v: 255 if v > PIXEL_TOLERANCE else 0).getbbox()
    if wrong:
        raise e2e.TestFailure(f"the error screen does not show {message!r}: it differs in {wrong} "
                              f"(red text in {text}, expected in {expected})")
    others = ImageChops.difference(shot, Image.new("RGB", shot.size, e2e.BLACK)).getbbox()
    check(others == text or kind == "prefix" or others[2] <= expected[2] + 1,
          f"something else is drawn on the error screen: {others}")


def check_all_released(session):
    """The scenes are gone before the error screen: every texture and sound loaded is released."""
    counts = {pattern: session.count_log(pattern) for pattern in
              [r"TEXTURE: loaded ", r"TEXTURE: unloaded ", r"SOUND: Loaded ", r"SOUND: Released "]}
    check(counts[r"TEXTURE: loaded "] == counts[r"TEXTURE: unloaded "] and
          counts[r"SOUND: Loaded "] == counts[r"SOUND: Released "],
          f"resources still held on the error screen: {counts}")


def run_fault(binary, source_dir, tool, name, leave):
    breaker, message = FAULTS[name]
    with e2e.Session(binary, source_dir) as session:
        kind = "exact"
        if isinstance(message, tuple):
            kind, message = message
        elif callable(message):
            message = message(session)
        breaker(session)
        reason = REASONS.get(name)
        if callable(reason):
            reason = reason(session)
        reference = reference_picture(session, tool, message, reason)
        session.start_game()
        session.move_mouse(5, 5)
        menu = session.screenshot()
        check(menu.getpixel((5, 5)) == e2e.RAYWHITE, "the menu does not show with the broken asset")
        session.click(*e2e.centre(e2e.START_BUTTON))
        shot = wait_for_error_screen(session)
        check_message(shot, reference, kind, message if not reason else f"{message}\n{reason}")
        check_all_released(session)
        # The screen's text is logged once, line by line, however many frames show it.
        logged = session.log_text().splitlines()
        check(logged.count(f"ERROR: ERROR SCREEN: {message}") == 1 or kind == "prefix",
              "the log does not keep the error screen's first line once")
        check(not reason or logged.count(f"ERROR: ERROR SCREEN: {reason}") == 1,
              "the log does not keep the error screen's reason once")
        # Keys that mean something in the level do nothing here; only Escape ends it.
        session.key("Right", "Up", "space")
        session.assert_running("the error screen to stay")
        leave(session)
        status = session.wait_exit()
        check(status == 1, f"after the error screen the game ended with status {status}, not 1")


def fault_case(name):
    return lambda binary, source_dir, tool, box_tool=None: run_fault(binary, source_dir, tool, name,
                                                                     lambda session: session.key("Escape"))


def case_error_screen_close_button(binary, source_dir, tool, box_tool=None):
    run_fault(binary, source_dir, tool, "sprite_sheet_missing", lambda session: session.close_window())


BOX_TITLE = "Pipwick could not start"
NO_AUDIO = ("pipwick: Failed to initialize AudioDevice: Audio target 'nonexistent' not available; "
            "to play without sound, start the game with SDL_AUDIODRIVER=dummy")
# The same text in the message box, wrapped between words at 70 characters.
NO_AUDIO_BOX = ("pipwick: Failed to initialize AudioDevice: Audio target 'nonexistent'\n"
                "not available; to play without sound, start the game with\n"
                "SDL_AUDIODRIVER=dummy")
SMALL_SCREEN = "1366x768x24"
BOX_MAX_WIDTH = 1000


def frames_presented(session, stop=lambda: False, **start):
    """Starts the game and counts the frames its window presents until it exits, three are
    seen, or `stop()` says so. Frames are seen as X damage while the game's window is mapped
    (damage while only another window, such as a message box, is mapped does not count)."""
    from Xlib import X, display, error
    from Xlib.ext import damage

    dpy = display.Display(session.xvfb.display)
    try:
        root = dpy.screen().root
        dpy.damage_query_version()
        root.damage_create(damage.DamageReportRawRectangles)
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        dpy.sync()
        session.start_game(wait_for_window=False, **start)
        mapped, frames = set(), 0
        deadline = time.monotonic() + e2e.START_TIMEOUT
        while time.monotonic() < deadline and session.game.poll() is None and not stop():
            while dpy.pending_events():
                event = dpy.next_event()
                if event.type == X.MapNotify:
                    try:
                        if e2e.window_title(dpy, event.window) != BOX_TITLE:
                            mapped.add(event.window.id)
                    except error.XError:
                        pass  # gone again already
                elif event.type == X.UnmapNotify:
                    mapped.discard(event.window.id)
                elif event.__class__.__name__ == "DamageNotify" and mapped:
                    frames += 1
            if frames >= 3:
                break
            time.sleep(0.002)
        return frames
    finally:
        dpy.close()


def reference_box(session, box_tool, text):
    """The picture of the desktop error box for `text`, drawn by the same code as the game's."""
    reference = subprocess.Popen([box_tool, BOX_TITLE, text], env=session.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
    try:
        box = e2e.wait_for(lambda: e2e.top_level_window(session, BOX_TITLE), e2e.START_TIMEOUT, "the reference box")
        picture = e2e.wait_for(lambda: stable_picture(session, box), e2e.EVENT_TIMEOUT, "the reference box to draw")
        session.close_window(box)
        check(reference.wait(timeout=e2e.EXIT_TIMEOUT) == 0, "the reference box did not close with status 0")
        return picture
    finally:
        e2e.end_process(reference)


def stable_picture(session, window):
    """The window's picture once two looks in a row agree (it has drawn), else None."""
    first = e2e.window_picture(session, window)
    time.sleep(0.1)
    second = e2e.window_picture(session, window)
    return second if e2e.images_equal(first, second) and second.getextrema() != ((0, 0),) * 3 else None


def case_no_audio_device(binary, source_dir, tool=None, box_tool=None):
    """No audio device: the message on stderr, status 1, and not one frame presented. From a
    terminal that is all; started without one (from a desktop's menu), the same text shows in
    a message box too, wrapped so that the box fits a 1366 x 768 screen with room to spare, and
    the game exits once it is closed.

    The same frame watch over a normal start must see frames, which shows that the watch works."""
    with e2e.Session(binary, source_dir, screen=SMALL_SCREEN) as session:
        frames = frames_presented(session, SDL_AUDIODRIVER="nonexistent", terminal=True)
        status = session.wait_exit()
        log = session.log_text()
        check(status == 1, f"without an audio device the game ended with status {status}, not 1")
        # The message, the reason, and how to play without sound, on one line.
        check(NO_AUDIO in log.splitlines(), f"no line {NO_AUDIO!r} on stderr:\n{log}")
        check(frames == 0, f"{frames} frames were presented without an audio device")
        check(e2e.top_level_window(session, BOX_TITLE) is None, "a message box showed with a terminal")

        expected = reference_box(session, box_tool, NO_AUDIO_BOX)
        frames = frames_presented(session, lambda: e2e.top_level_window(session, BOX_TITLE),
                                  SDL_AUDIODRIVER="nonexistent")
        check(frames == 0, f"{frames} frames were presented before the message box")
        box = e2e.wait_for(lambda: e2e.top_level_window(session, BOX_TITLE), e2e.START_TIMEOUT, "the message box")
        shown = e2e.wait_for(lambda: stable_picture(session, box), e2e.EVENT_TIMEOUT, "the message box to draw")
        check(shown.width <= BOX_MAX_WIDTH and shown.height <= 768,
              f"the message box is {shown.width} x {shown.height}, more than {BOX_MAX_WIDTH} px wide or past the screen")
        print(f"message box: {shown.width} x {shown.height}")
        check(e2e.images_equal(shown, expected), "the message box does not show the failure's text: it differs in "
              f"{e2e.difference_bbox(shown, expected, 0)} from the box for {NO_AUDIO_BOX!r}")
        session.assert_running("the message box to be closed")
        check(NO_AUDIO in session.log_text().splitlines(), "the line is not on stderr with the message box")
        session.close_window(box)
        status = session.wait_exit()
        check(status == 1, f"after the message box the game ended with status {status}, not 1")

        check(frames_presented(session) >= 3, "the frame watch saw no frames of a normal start")
        session.window = session.wait_for_window()
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape did not end the normal start with status 0")


def case_long_message(binary, source_dir, tool, box_tool=None):
    """A message too long for one line (a level deep in folders with long names) is wrapped
    within the window, its first line where a short message's is, its reason after it."""
    with e2e.Session(binary, source_dir) as session:
        folder = os.path.join("levels", "the long winding cave under the northern hills",
                              "second-draft-with-the-waterfall-and-the-hidden-ledges")
        shutil.copytree(session.data_path(), os.path.join(session.workdir, folder))
        image = tileset_image(session)
        os.remove(os.path.join(session.workdir, folder, image))
        message = f"Failed to load Texture from file: ./{folder}/{image}"
        check(len(message) > 150, "the message is not long enough to need wrapping")
        reason = f"used by {tileset_user(session)}: {NO_FILE}"
        reference = reference_picture(session, tool, message, reason)

        session.start_game(args=["--level", f"{folder}/{LEVEL}"])
        session.move_mouse(5, 5)
        session.click(*e2e.centre(e2e.START_BUTTON))
        shot = wait_for_error_screen(session)
        check_message(shot, reference, "exact", f"{message}\n{reason}")
        text = e2e.red_bbox(shot)
        check(text[2] <= e2e.WINDOW_SIZE[0] - TEXT_ORIGIN[0], f"the text reaches past the right margin: {text}")
        check(text[3] > TEXT_ORIGIN[1] + 2 * LINE_HEIGHT, f"the message and its reason take under three lines: {text}")
        check(f"ERROR: ERROR SCREEN: {message}" in session.log_text().splitlines(),
              "the log does not keep the whole message on one line")
        session.key("Escape")
        check(session.wait_exit() == 1, "Escape on the error screen did not end the game with status 1")


CASES = {name: fault_case(name) for name in FAULTS}
CASES["long_message"] = case_long_message
CASES["error_screen_close_button"] = case_error_screen_close_button
CASES["no_audio_device"] = case_no_audio_device

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
