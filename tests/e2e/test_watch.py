#!/usr/bin/python3
"""Hot reload with --watch: the level's map is rewritten while the game runs.

A good save changes what is on screen (another sky) and Pipwick stays where he was; a broken
save keeps the last good map under a red banner while the game goes on; the next good save
clears the banner; afterwards as many textures are loaded as before the first save. The map's
warnings (as the map checker gives them) are logged when the level loads and on each reload.

Usage: test_watch.py BINARY SOURCE_DIR CASE
"""
import collections
import json
import re
import sys
import time

from PIL import Image

import e2e
from e2e import check

NIGHT_SKY = (40, 30, 90)
SKY_POINTS = [(20, 170), (1590, 170)]
BANNER_POINTS = [(3, 3), (800, 3), (1596, 45)]
RELOADED = r"WATCH: reloaded Data/Level 1\.tmj \((\d+) ms\)"
FAILED = r"WATCH: Data/Level 1\.tmj did not load, keeping the last good map: "
# Where Pipwick stands at the start: the middle of the window, on the ground line.
PIPWICK_AREA = (700, 540, 900, 690)


def live_textures(log):
    """How many textures are loaded and not yet unloaded, by the engine's own log lines."""
    balance = collections.Counter()
    for action, name in re.findall(r"INFO: TEXTURE: (loaded|created|unloaded) (.+?)(?: \(\d+x\d+\))?$",
                                   log, re.MULTILINE):
        balance[name] += -1 if action == "unloaded" else 1
    return sum(balance.values())


def save(path, text):
    """Writes a file as an editor does: the whole text at once, replacing the old one."""
    with open(path, "w") as file:
        file.write(text)


def wait_reloads(session, count, what):
    session.wait_log_count(RELOADED, count, what)
    return int(re.findall(RELOADED, session.log_text())[-1])


def banner_shown(shot):
    return all(shot.getpixel(point) == e2e.RED for point in BANNER_POINTS)


def case_reload(binary, source_dir):
    with e2e.Session(binary, source_dir) as session:
        map_file = session.data_path("Level 1.tmj")
        with open(map_file) as file:
            original = file.read()
        check('"sky.png"' in original, "the level names no sky.png")
        Image.new("RGB", (64, 900), NIGHT_SKY).save(session.data_path("night-sky.png"))

        session.start_game(args=["--watch"])
        e2e.start_level(session)
        session.wait_log_count(r"WATCH: watching \d+ files of Data/Level 1\.tmj", 1, "the watch to begin")
        before = e2e.screenshot_when_still(session, 0.2, "the level never stood still")
        # Counted once the level has drawn its first frame.
        textures_before = live_textures(session.log_text())

        saved = time.monotonic()
        save(map_file, original.replace('"sky.png"', '"night-sky.png"'))
        took = wait_reloads(session, 1, "the reload after the first save")
        print(f"first save reloaded {time.monotonic() - saved:.2f} s after it was written "
              f"(the reload itself: {took} ms)")
        night = session.screenshot()
        for point in SKY_POINTS:
            check(night.getpixel(point) == NIGHT_SKY,
                  f"the sky at {point} is {night.getpixel(point)} after the save, not {NIGHT_SKY}")
        check(e2e.images_equal(before.crop(PIPWICK_AREA), night.crop(PIPWICK_AREA)),
              "Pipwick moved or changed when the map was reloaded")

        save(map_file, original[: len(original) // 2])
        session.wait_log_count(FAILED, 1, "the broken save to be reported")
        broken = session.screenshot()
        check(banner_shown(broken), "no red banner over the level after the broken save")
        for point in SKY_POINTS:
            check(broken.getpixel(point) == NIGHT_SKY, "the last good map is gone after the broken save")
        # The game goes on under the banner: Pipwick walks.
        session.key_down("Right")
        time.sleep(0.3)
        session.key_up("Right")
        walked = session.screenshot()
        check(banner_shown(walked), "the banner went away without a good save")
        check(not e2e.images_equal(broken.crop(PIPWICK_AREA), walked.crop(PIPWICK_AREA)),
              "Pipwick did not walk while the banner was shown")

        save(map_file, original.replace('"sky.png"', '"night-sky.png"'))
        wait_reloads(session, 2, "the reload after the fixed save")
        fixed = session.screenshot()
        check(not banner_shown(fixed), "the banner is still shown after a good save")
        check(live_textures(session.log_text()) == textures_before,
              f"{live_textures(session.log_text())} textures live after the reloads, {textures_before} before")

        e2e.back_to_menu(session)
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape twice did not end the game with status 0")


def with_layer(text, name, **fields):
    """The map's JSON text with `fields` set on its top-level layer called `name`."""
    level = json.loads(text)
    layer = next(layer for layer in level["layers"] if layer["name"] == name)
    layer.update(fields)
    return json.dumps(level)


def case_warnings(binary, source_dir):
    """The map checker's warnings are logged for the map the level loads, and again on each reload."""
    with e2e.Session(binary, source_dir) as session:
        map_file = session.data_path("Level 1.tmj")
        with open(map_file) as file:
            original = file.read()
        hidden = (r"WATCH: Data/Level 1\.tmj: warning: image layer 'Clouds' is hidden in the editor, "
                  r"but the game draws it")
        faded = r"WATCH: Data/Level 1\.tmj: warning: image layer 'Sky' has opacity 0\.5, but the game draws it opaque"
        save(map_file, with_layer(original, "Clouds", visible=False))

        session.start_game(args=["--watch"])
        e2e.start_level(session)
        session.wait_log_count(hidden, 1, "the hidden layer's warning when the level loads")
        check(not re.search(faded, session.log_text()), "a warning for opacity the map does not have")

        save(map_file, with_layer(with_layer(original, "Clouds", visible=False), "Sky", opacity=0.5))
        wait_reloads(session, 1, "the reload after the save")
        session.wait_log_count(hidden, 2, "the hidden layer's warning again after the reload")
        session.wait_log_count(faded, 1, "the new opacity's warning after the reload")

        e2e.back_to_menu(session)
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape twice did not end the game with status 0")


CASES = {"reload": case_reload, "warnings": case_warnings}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
