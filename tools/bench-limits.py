#!/usr/bin/python3
"""Figures for oversized assets in the real game under Xvfb: how soon a 20000 x 20000 picture,
a sound file over 64 MiB, three one-bit pictures of 16384 x 16384 (32 KB files, a gigabyte each
once loaded) as the level's image layers, and a tile set that names a 20 GB (sparse) file are
refused, and the game's peak memory by then, next to the same figures for the level's own assets
loading normally, and for one picture of 8000 x 8000 (with the level's own, nearly all that a
level's pictures may take) loading with them.

Usage: tools/bench-limits.py [BUILD_DIR] [TILESET_GB]   (make bench runs it; it only reports,
never fails). TILESET_GB (20 unless given) sizes the tile set file: a game that reads the whole
file needs that much memory.

Each figure is one start of the game: from the click on "Start Game" (its button release) to
the log line that ends loading (the character's texture loaded, or the error screen's first
line), and VmHWM from /proc when that line is there.
"""
import os
import sys
import tempfile
import time

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e  # noqa: E402
import test_faults  # noqa: E402  (huge_png, grow_to, overwrite)

LOADED = r"INFO: LEVEL: started Data/Level 1\.tmj: "
REFUSED = r"ERROR: ERROR SCREEN: "
ENDED = f"({LOADED}|{REFUSED})"


def one_bit_pictures(names, side):
    """Writes one white one-bit picture of side x side under each name into Data/, and an image
    layer for each into the level: each file is small, each picture within the side limit."""
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "white.png")
        Image.new("1", (side, side), 1).save(picture, optimize=True)
        with open(picture, "rb") as made:
            content = made.read()

    def add_layers(data):
        for number, name in enumerate(names):
            data["layers"].append({"type": "imagelayer", "name": name, "id": 900 + number, "image": name,
                                   "x": 0, "y": 0, "opacity": 1, "visible": True})

    def apply(session):
        for name in names:
            test_faults.overwrite(name, content)(session)
        test_faults.edit_level(add_layers)(session)
    return apply


def huge_tileset(gigabytes):
    """An external tile set, huge.tsj, that is a sparse file of that many gigabytes."""
    def add_tileset(data):
        data["tilesets"].append({"firstgid": 100000, "source": "huge.tsj"})

    def apply(session):
        with open(session.data_path("huge.tsj"), "wb"):
            pass
        os.truncate(session.data_path("huge.tsj"), gigabytes * 10**9)
        test_faults.edit_level(add_tileset)(session)
    return apply


CASES = [
    ("level assets as shipped", None, LOADED),
    ("pipwick.png 20000 x 20000", test_faults.overwrite("pipwick.png", test_faults.huge_png(20000, 20000)),
     r"ERROR: ERROR SCREEN: "),
    ("footstep-grass-A.mp3 of 64 MiB + 1", test_faults.grow_to("footstep-grass-A.mp3", 64 * 1024 * 1024 + 1),
     r"ERROR: ERROR SCREEN: "),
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
    tileset_gb = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    binary = os.path.join(build_dir, "pipwick")
    cases = CASES + [
        ("3 one-bit PNGs of 16384 x 16384", one_bit_pictures(["white-a.png", "white-b.png", "white-c.png"], 16384),
         ENDED),
        # Nearly all that a level may hold (with its own pictures), in the one picture that costs the
        # most while it loads.
        ("a one-bit PNG of 8000 x 8000", one_bit_pictures(["white-a.png"], 8000), ENDED),
        (f"a tile set of {tileset_gb} GB (sparse)", huge_tileset(tileset_gb), ENDED),
    ]
    print("From the click on Start Game to the end of loading, and the peak memory by then:")
    for label, breaker, done in cases:
        seconds, peak_mb = measure(binary, breaker, done)
        print(f"  {label:36s} {seconds * 1000:7.0f} ms, VmHWM {peak_mb:6.1f} MB")


if __name__ == "__main__":
    main()
