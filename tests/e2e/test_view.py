#!/usr/bin/python3
"""pipwick-mapcheck --view against the game: the checker's picture of the level's start equals,
pixel for pixel, the game's own F12 screenshot of the level as it opens (--start), for the
game's level and for a copy whose meadow is moved, so that the picture follows the map given.

Usage: test_view.py BINARY SOURCE_DIR CASE MAPCHECK
"""
import os
import subprocess
import sys

from PIL import Image, ImageChops

import e2e
import test_faults
from e2e import check

LEVEL = os.path.join("Data", "Level 1.tmj")


def move_meadow(level):
    """Moves the level's group of tile layers 120 px to the left."""
    meadow = next(layer for layer in level["layers"] if layer["type"] == "group")
    meadow["offsetx"] = meadow.get("offsetx", 0) - 120


def compare(binary, source_dir, mapcheck, edit=None):
    with e2e.Session(binary, source_dir) as session:
        if edit:
            edit(session)
        view = os.path.join(session.workdir, "view.png")
        result = subprocess.run([mapcheck, "--view", view, LEVEL], cwd=session.workdir, env=session.env(),
                                capture_output=True, text=True, timeout=e2e.START_TIMEOUT)
        check(result.returncode == 0, f"--view failed ({result.returncode}): {result.stderr.strip()[-300:]}")
        mine = Image.open(view).convert("RGB")
        check(mine.size == e2e.WINDOW_SIZE, f"the view is {mine.size}, not {e2e.WINDOW_SIZE}")

        session.start_game(args=["--start", "--level", LEVEL])
        # Nothing moves in the level until a key is pressed: a still frame is its first one.
        game = e2e.screenshot_when_still(session, 0.2, "the level never stood still")
        different = ImageChops.difference(mine, game).getbbox()
        if different:
            mine.save(os.path.join(session.workdir, "view-mine.png"))
            raise e2e.TestFailure(f"--view differs from the game's screenshot in {different}")
        session.key("Escape")
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape twice did not end the game with status 0")


CASES = {
    "level": lambda binary, source_dir, mapcheck: compare(binary, source_dir, mapcheck),
    "moved_meadow": lambda binary, source_dir, mapcheck: compare(binary, source_dir, mapcheck,
                                                                 test_faults.edit_level(move_meadow)),
}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
