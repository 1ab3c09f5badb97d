#!/usr/bin/python3
"""The Debian package that `make deb` built, unpacked: its game reads DejaVu Sans from the
system's fonts-dejavu-core, where the build tree's game (by default) carries its own copy, and
its menu looks the same to the pixel. Skipped (status 77) when there is no package.

Usage: test_deb.py BINARY SOURCE_DIR CASE DEB_DIR
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import e2e
import test_menu
from e2e import check

SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def unpacked_package(deb_dir):
    """The newest pipwick_*.deb in `deb_dir`, unpacked into a new folder (the caller removes it)."""
    debs = sorted(glob.glob(os.path.join(deb_dir, "pipwick_*.deb")), key=os.path.getmtime)
    if not debs:
        print(f"no Debian package in {deb_dir}: `make deb` builds one")
        sys.exit(77)
    root = tempfile.mkdtemp(prefix="pipwick-deb-")
    subprocess.run(["dpkg-deb", "-x", debs[-1], root], check=True, timeout=e2e.EVENT_TIMEOUT)
    return root


def menu_and_font(binary, source_dir):
    """The menu's screenshot, taken from an empty folder, and whether the game has the system's
    font file mapped."""
    with e2e.Session(binary, source_dir, copy_data=False) as session:
        menu = test_menu.fresh_menu(session)
        with open(f"/proc/{session.game.pid}/maps") as maps:
            mapped = SYSTEM_FONT in maps.read()
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape in the menu did not end the game with status 0")
    return menu, mapped


def case_menu_as_built(binary, source_dir, deb_dir):
    root = unpacked_package(deb_dir)
    try:
        built, built_mapped = menu_and_font(binary, source_dir)
        packaged, packaged_mapped = menu_and_font(os.path.join(root, "usr/games/pipwick"), source_dir)
        check(packaged_mapped, f"the package's game has not mapped {SYSTEM_FONT}")
        if built_mapped:  # a build with PIPWICK_SYSTEM_FONT=ON (the sanitized one): alike on both sides
            print(f"the build tree's game reads {SYSTEM_FONT} too: comparing two games that use the system's font")
        check(e2e.shows_title(packaged), "the package's menu has no title")
        check(e2e.images_equal(built, packaged),
              f"the package's menu differs from the build's at {e2e.difference_bbox(built, packaged, 0)}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


CASES = {"menu_as_built": case_menu_as_built}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
