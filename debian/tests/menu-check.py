#!/usr/bin/python3
"""Runs /usr/games/pipwick in the working directory (empty) on $DISPLAY: waits for its window,
presses F12 and checks the screenshot shows the menu, checks that the text's font was read from
fonts-dejavu-core, then presses Escape and expects exit status 0. It reads no line of the game's
log: what it waits for is the window and the screenshot file."""
import fnmatch
import glob
import os
import subprocess
import sys
import time

from PIL import Image

GAME = "/usr/games/pipwick"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
RED = (230, 41, 55)            # the title's colour
START_BUTTON = (660, 450, 940, 520)  # where the menu has "Start Game", in the 1600 x 900 picture
TIMEOUT = 60


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, predicate, game, seconds=TIMEOUT):
    """What `predicate` gives once it gives something, or None after `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if game.poll() is not None:
            fail(f"the game exited with status {game.returncode} while waiting for {what}")
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=False).stdout


def screenshot(game):
    """The first screenshot, once the game has written it whole. The window is looked up, focused
    and sent F12 again while none comes: while SDL sets up its renderer it may recreate the window,
    and a key sent then is lost."""
    def written():
        for name in sorted(glob.glob("screenshot*.png")):
            try:
                with Image.open(name) as image:
                    return image.convert("RGB")
            except OSError:
                return None  # still being written
        return None

    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        window = wait_for("the game's window", lambda: game_window(game), game) or fail("timed out waiting for the game's window")
        xdotool("windowfocus", "--sync", window)
        xdotool("mousemove", "5", "5")
        xdotool("key", "F12")
        shot = wait_for("the screenshot", written, game, seconds=2.0)
        if shot:
            return shot
    fail("timed out waiting for the screenshot")


def game_window(game):
    found = xdotool("search", "--onlyvisible", "--pid", str(game.pid)).split()
    return found[0] if found else None


def check_menu(shot):
    if shot.size != (1600, 900):
        fail(f"the screenshot is {shot.size}, not the game's 1600 x 900")
    title = sum(1 for pixel in shot.crop((0, 0, 1600, 400)).getdata() if pixel == RED)
    if title < 2000:
        fail(f"no red title in the menu ({title} red pixels)")
    button = shot.crop(START_BUTTON)
    colours = button.getcolors(maxcolors=button.width * button.height)
    if len(colours) < 8:
        fail(f"the Start Game button shows no text ({len(colours)} colours)")


def main():
    if os.listdir("."):
        fail("the working directory is not empty")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
    with open("game.log", "wb") as log:
        game = subprocess.Popen([GAME], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    try:
        check_menu(screenshot(game))
        with open(f"/proc/{game.pid}/maps") as maps:
            if FONT not in maps.read():
                fail(f"the game has not mapped {FONT}")
        owner = subprocess.run(["dpkg", "-S", FONT], capture_output=True, text=True).stdout
        if not owner.startswith("fonts-dejavu-core:"):
            fail(f"{FONT} does not come from fonts-dejavu-core: {owner!r}")
        xdotool("key", "Escape")
        status = game.wait(timeout=TIMEOUT)
        if status != 0:
            fail(f"Escape in the menu ended the game with status {status}")
    finally:
        if game.poll() is None:
            game.kill()
        sys.stderr.write(open("game.log", errors="replace").read())
    made = sorted(os.listdir("."))
    others = [name for name in made if name != "game.log" and not fnmatch.fnmatch(name, "screenshot[0-9][0-9][0-9].png")]
    if "screenshot000.png" not in made or others:
        fail(f"the game wrote other files than its screenshots: {made}")
    print("menu: shown, font from fonts-dejavu-core, Escape ends the game with status 0")


if __name__ == "__main__":
    main()
