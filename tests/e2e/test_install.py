#!/usr/bin/python3
"""The installed game: `cmake --install` into a scratch prefix, then the installed program is
started from an empty folder, finds its data in the prefix, and plays; a Data/ in the
working directory that does not hold the level is passed over.

Usage: test_install.py BINARY SOURCE_DIR CASE CMAKE
(BINARY's folder is the build tree that is installed.)
"""
import configparser
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

import e2e
from e2e import check

INSTALLED_FILES = [
    "bin/pipwick",
    "bin/pipwick-mapcheck",
    "share/pipwick/Level 1.tmj",
    "share/pipwick/pipwick.png",
    "share/pipwick/footstep-grass-A.mp3",
    "share/applications/io.github.pipwick.pipwick.desktop",
    "share/metainfo/io.github.pipwick.pipwick.metainfo.xml",
    "share/man/man6/pipwick.6.gz",
    "share/man/man1/pipwick-mapcheck.1.gz",
    "share/doc/pipwick/LICENSE",
    "share/doc/pipwick/making-levels.md",
    "share/doc/pipwick/examples/pipwick.tiled-project",
    "share/doc/pipwick/examples/extensions/pipwick-check.js",
    "share/doc/pipwick/examples/Data/Level 1.tmx",
]
FONT_LICENCE = "share/doc/pipwick/LICENSE.DejaVu"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def install(binary, cmake, prefix):
    build_dir = os.path.dirname(os.path.abspath(binary))
    result = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix],
                            capture_output=True, text=True, timeout=e2e.EVENT_TIMEOUT)
    check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")
    missing = [name for name in INSTALLED_FILES if not os.path.isfile(os.path.join(prefix, name))]
    check(not missing, f"not installed: {missing}")
    # The font's licence comes with the font: a program that carries its own copy has the font's
    # copyright notice in it; one built with PIPWICK_SYSTEM_FONT=ON reads the system's file.
    with open(os.path.join(prefix, "bin/pipwick"), "rb") as program:
        embeds_font = b"Bitstream" in program.read()
    check(os.path.isfile(os.path.join(prefix, FONT_LICENCE)) == embeds_font,
          f"{FONT_LICENCE} is {'missing' if embeds_font else 'installed'}, though the program "
          f"{'carries' if embeds_font else 'does not carry'} the font")
    palettes = {}
    for size in ICON_SIZES:
        icon = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/pipwick.png")
        check(os.path.isfile(icon), f"no {size} px icon")
        with Image.open(icon) as image:
            check(image.size == (size, size), f"the {size} px icon is {image.size}")
            check(image.getchannel("A").getbbox() is not None, f"the {size} px icon is empty")
            palettes[size] = {colour for _, colour in image.convert("RGBA").getcolors(size * size)}
    # From 24 px up the figure (24 sprite pixels high) fits at a whole scale: each icon is the
    # 24 px one's pixels enlarged, with no colour that resampling would have mixed. The 16 px
    # icon is drawn for its size in the same colours: every pixel clear or one of the sprite's.
    for size in ICON_SIZES:
        if size > 24:
            check(palettes[size] == palettes[24], f"the {size} px icon is not a whole-pixel enlargement")
    mixed = palettes[16] - palettes[24]
    check(not mixed, f"the 16 px icon has {len(mixed)} colours that are not the sprite's, as a shrunk picture has")


def window_class(session):
    """The game window's WM_CLASS, (instance, class), by which a dock matches it to its launcher."""
    from Xlib import display

    dpy = display.Display(session.xvfb.display)
    try:
        return dpy.create_resource_object("window", int(session.window)).get_wm_class()
    finally:
        dpy.close()


def startup_wm_class(prefix):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(prefix, "share/applications/io.github.pipwick.pipwick.desktop"))
    return entry["Desktop Entry"].get("StartupWMClass")


def case_plays_from_empty_folder(binary, source_dir, cmake):
    prefix = tempfile.mkdtemp(prefix="pipwick-prefix-")
    try:
        install(binary, cmake, prefix)
        data = os.path.join(prefix, "share", "pipwick")
        installed = os.path.join(prefix, "bin", "pipwick")
        with e2e.Session(installed, source_dir, copy_data=False) as session:
            session.start_game()
            check(session.count_log(r"DATA: reading the game's files from " + data + "$") == 1,
                  f"the log does not name {data} as the data folder")
            wm_class = window_class(session)
            check(wm_class is not None and startup_wm_class(prefix) == wm_class[1],
                  f"the desktop entry's StartupWMClass is {startup_wm_class(prefix)}, the window's class {wm_class}")
            menu = session.screenshot()  # written to the empty folder: the working directory stayed
            check(e2e.shows_title(menu), "the menu's title is not shown")
            e2e.start_level(session, level=os.path.join(data, "Level 1.tmj"))
            check(session.count_log(r"TEXTURE: loaded " + data + "/sky.png ") == 1,
                  "the level's images were not read from the installed data folder")
            level = session.screenshot()
            check(e2e.difference_bbox(menu, level) is not None, "the level looks like the menu")
            e2e.back_to_menu(session, level=os.path.join(data, "Level 1.tmj"))
            session.key("Escape")
            check(session.wait_exit() == 0, "Escape twice did not end the game with status 0")
            made = sorted(os.listdir(session.workdir))
            check(made == ["screenshot000.png", "screenshot001.png", "stderr.log"],
                  f"the game wrote other files into the working directory: {made}")
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def start_up(program, cwd):
    """Runs the program where no window can open, with a map that is not there, so that it
    ends right after choosing its data folder; returns its output, stdout then stderr."""
    result = e2e.run_headless(program, ["--level", "not-here.tmj"], cwd)
    check(result.returncode == 1, f"exit status {result.returncode}, not 1:\n{result.stderr}")
    return result.stdout + result.stderr


def case_data_folder_choice(binary, source_dir, cmake):
    """A Data/ in the working directory is used only when it holds the level; without any data
    folder the game says where it looked and ends before its window opens."""
    prefix = tempfile.mkdtemp(prefix="pipwick-prefix-")
    work = tempfile.mkdtemp(prefix="pipwick-work-")
    try:
        install(binary, cmake, prefix)
        data = os.path.join(prefix, "share", "pipwick")
        installed = os.path.join(prefix, "bin", "pipwick")
        os.mkdir(os.path.join(work, "Data"))
        def touch(name):
            return lambda: open(os.path.join(work, "Data", name), "w").close()
        for what, make in (("an empty Data/", lambda: None),
                           ("another program's Data/", touch("notes.txt")),
                           ("a Data/ holding the level", touch("Level 1.tmj"))):
            make()
            expected = "Data" if "level" in what else data
            said = start_up(installed, work)
            check(f"INFO: DATA: reading the game's files from {expected}" in said.splitlines(),
                  f"with {what} in the working directory the game did not read from {expected}:\n{said}")

        shutil.rmtree(os.path.join(work, "Data"))
        os.remove(os.path.join(data, "Level 1.tmj"))
        said = start_up(installed, work)
        looked = ", ".join(["Data", os.path.join(prefix, "bin", "Data"), data])
        expected = f"pipwick: no data folder: none of {looked} holds Level 1.tmj"
        check(expected in said.splitlines(), f"no line {expected!r} in the output:\n{said}")
        check("WINDOW" not in said, f"a window was opened without a data folder:\n{said}")
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


CASES = {"plays_from_empty_folder": case_plays_from_empty_folder, "data_folder_choice": case_data_folder_choice}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
