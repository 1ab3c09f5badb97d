#!/usr/bin/python3
"""The command line: --level with a map in another folder or one that cannot be read, --start,
--help, --version, and what an unknown option does.

Usage: test_options.py BINARY SOURCE_DIR CASE
"""
import json
import os
import shlex
import shutil
import subprocess
import sys

from PIL import Image

import e2e
from e2e import check

# A sky colour no image of the game's level has.
OTHER_SKY = (150, 40, 160)
SKY_POINTS = [(20, 170), (1590, 170)]


def run_briefly(binary, *args):
    """Runs the game with `args` where no window can open, and returns the finished process."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    return subprocess.run([binary, *args], capture_output=True, text=True, env=env,
                          stdin=subprocess.DEVNULL, timeout=e2e.EVENT_TIMEOUT)


def case_level_elsewhere(binary, source_dir):
    """The map and its images in a folder of their own: its images come from there, the sprite
    from Data/; the game's own level is not read at all (it is broken in the copy)."""
    with e2e.Session(binary, source_dir) as session:
        elsewhere = os.path.join(session.workdir, "my maps")
        shutil.copytree(session.data_path(), elsewhere,
                        ignore=shutil.ignore_patterns("pipwick.png", "*.mp3"))
        os.rename(os.path.join(elsewhere, "Level 1.tmj"), os.path.join(elsewhere, "meadow.tmj"))
        Image.new("RGB", (64, 900), OTHER_SKY).save(os.path.join(elsewhere, "sky.png"))
        with open(session.data_path("Level 1.tmj"), "w") as level:
            level.write("not a map")  # the game's own level would fail to load if it were read

        session.start_game(args=["--level", "my maps/meadow.tmj"])
        e2e.start_level(session, level="my maps/meadow.tmj")
        check(session.count_log(r"TEXTURE: loaded \./my maps/sky\.png ") == 1,
              "the map's images were not read from its own folder")
        shot = session.screenshot()
        for point in SKY_POINTS:
            check(shot.getpixel(point) == OTHER_SKY,
                  f"the sky at {point} is {shot.getpixel(point)}, not the other map's {OTHER_SKY}")
        e2e.back_to_menu(session, level="my maps/meadow.tmj")
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape twice did not end the game with status 0")


def case_unknown_option(binary, source_dir):
    for args in (["--frobnicate"], ["--level"], ["extra.tmj"], ["--watch", "-x"], ["--level", "--watch"],
                 ["--watch", "--watch"], ["--level", "a.tmj", "--level=b.tmj"]):
        result = run_briefly(binary, *args)
        check(result.returncode == 2, f"{args}: exit status {result.returncode}, not 2")
        check("usage: pipwick" in result.stderr, f"{args}: no usage on stderr:\n{result.stderr}")
        check(result.stdout == "", f"{args}: wrote to stdout:\n{result.stdout}")
        check("WINDOW" not in result.stdout + result.stderr, f"{args}: a window was opened:\n{result.stdout}{result.stderr}")


def case_help_and_version(binary, source_dir):
    result = run_briefly(binary, "--help")
    check(result.returncode == 0, f"--help: exit status {result.returncode}")
    check(result.stdout.startswith("usage: pipwick"), f"--help: no usage on stdout:\n{result.stdout}")
    for option in ("--level FILE", "--watch", "--version"):
        check(option in result.stdout, f"--help does not mention {option}")
    check(result.stderr == "", f"--help wrote to stderr:\n{result.stderr}")

    result = run_briefly(binary, "--version")
    check(result.returncode == 0, f"--version: exit status {result.returncode}")
    check(result.stdout.startswith("pipwick ") and result.stdout.count("\n") == 1,
          f"--version printed {result.stdout!r}")


def tiled_command_arguments(source_dir, map_file):
    """The arguments of each command in the shipped Tiled project, as Tiled 1.8 passes them:
    %mapfile replaced by the map's path in quotes, then split as a command line."""
    with open(os.path.join(source_dir, "pipwick.tiled-project")) as project:
        commands = json.load(project)["commands"]
    check(commands, "the Tiled project has no commands")
    for command in commands:
        # The game's --watch follows the designer's saves; a command that saved first would rewrite
        # the map, and Tiled 1.8 drops a JSON map's repeat flags when it does.
        check(command["enabled"] and not command["saveBeforeExecute"],
              f"{command['name']}: not enabled, or saves the map before it runs")
    return [shlex.split(command["arguments"].replace("%mapfile", f'"{map_file}"')) for command in commands]


def case_start(binary, source_dir):
    """--start opens on the level, as Start Game would show it, with --watch following it;
    Escape still leads to the menu, and from there into the level again. Started as the Tiled
    project's commands start it."""
    arguments = tiled_command_arguments(source_dir, "Data/Level 1.tmj")
    check(all(args == arguments[0] for args in arguments), f"the Tiled commands differ: {arguments}")
    with e2e.Session(binary, source_dir) as session:
        session.start_game(args=arguments[0])
        session.wait_log_count(e2e.level_started(), 1, "the level to load without a click")
        session.wait_log_count(r"WATCH: watching \d+ files of Data/Level 1\.tmj", 1, "the watch to follow the level")
        session.move_mouse(5, 5)
        started = e2e.screenshot_when_still(session, 0.2, "the level never stood still")
        check(started.getpixel((5, 5)) != e2e.RAYWHITE, "--start shows the menu, not the level")

        e2e.back_to_menu(session)
        menu = session.screenshot()
        check(menu.getpixel((5, 5)) == e2e.RAYWHITE and e2e.shows_title(menu),
              "Escape in the level did not lead to the menu")
        e2e.start_level(session)
        again = e2e.screenshot_when_still(session, 0.2, "the level never stood still")
        check(e2e.images_equal(started, again),
              f"the level --start opened differs from Start Game's in {e2e.difference_bbox(started, again, 0)}")
        e2e.back_to_menu(session)
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape in the menu did not end the game with status 0")


def case_level_unreadable(binary, source_dir):
    """A map named on the command line that cannot be read ends the game before its window opens."""
    with e2e.Session(binary, source_dir) as session:
        os.mkdir(os.path.join(session.workdir, "maps.tmj"))
        for name, reason in (("gone.tmj", "No such file or directory"),
                             ("maps.tmj", "Is a directory, not a regular file")):
            for args in (["--level", name], ["--watch", f"--level={name}", "--start"]):
                result = e2e.run_headless(binary, args, session.workdir)
                check(result.returncode == 1, f"{args}: exit status {result.returncode}, not 1")
                check(f"pipwick: {name}: {reason}" in result.stderr.splitlines(),
                      f"{args}: no line 'pipwick: {name}: {reason}' on stderr:\n{result.stderr}")
                check("WINDOW" not in result.stdout + result.stderr,
                      f"{args}: a window was opened:\n{result.stdout}{result.stderr}")


CASES = {
    "level_elsewhere": case_level_elsewhere,
    "unknown_option": case_unknown_option,
    "help_and_version": case_help_and_version,
    "start": case_start,
    "level_unreadable": case_level_unreadable,
}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
