#!/usr/bin/python3
"""Screenshots and GIF recordings as a player gets them: complete files or none, an honest log
line for each, and recordings whose frames look like the game's screenshots.

The full disk and the read-only folder are small tmpfs mounts that the game runs in; mounting
needs root (or CAP_SYS_ADMIN). Without it those cases say so and are skipped (status 77).

Usage: test_captures.py BINARY SOURCE_DIR CASE
"""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import time

import e2e
from e2e import Image, ImageChops, check

SKIPPED = 77
TMPFS_SIZE = "2m"
# Room left on the full disk: less than a screenshot or a GIF's first frame needs, so each
# of them fails part-way through being written.
ROOM_LEFT = 8 * 1024
MOST_MEAN_ERROR = 3.0


class Skip(Exception):
    pass


@contextlib.contextmanager
def tmpfs(path):
    """A small tmpfs mounted at `path` for the block's duration."""
    os.makedirs(path)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={TMPFS_SIZE},mode=0755", "tmpfs", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise Skip(f"cannot mount a tmpfs here ({result.stderr.strip() or 'mount failed'})")
    try:
        yield path
    finally:
        subprocess.run(["umount", "-l", path], capture_output=True)


def fill(folder, room_left):
    """Fills the file system of `folder` until only about `room_left` bytes are free."""
    filler = os.path.join(folder, "filler")
    with open(filler, "wb") as out:
        try:
            while True:
                out.write(b"\0" * 65536)
                out.flush()
        except OSError:
            pass
    os.truncate(filler, max(os.path.getsize(filler) - room_left, 0))
    return filler


def capture_files(folder):
    """Every file in the folder but the assets and the filler: captures, finished or not."""
    return sorted(name for name in os.listdir(folder) if name not in ("Data", "filler"))


def press_control_f12(session):
    """Control+F12 the quick way: both keys down and up again within a frame or so."""
    session.xdotool("key", "--delay", "0", "ctrl+F12")


def lines(session, pattern):
    return re.findall(pattern, session.log_text(), re.MULTILINE)


def check_refused(session, folder, reason):
    """F12 and Control+F12 each fail with `reason` in the log, claim nothing, leave nothing."""
    session.key("F12")
    session.wait_log_count(r"CAPTURE: Could not write screenshot000\.png: ", 1, "the screenshot to fail")
    press_control_f12(session)
    session.wait_log_count(r"CAPTURE: Could not write screenrec000\.gif: ", 1, "the recording to fail")
    for name in ("screenshot000.png", "screenrec000.gif"):
        found = lines(session, rf"CAPTURE: Could not write {re.escape(name)}: (.*)$")
        check(found == [reason], f"the log gives {found} as the reason for {name}, not {reason!r}")
    check(not lines(session, r"Screenshot written|Recording written"),
          "the log claims a capture was written")
    check(capture_files(folder) == [], f"files left behind: {capture_files(folder)}")


def check_mode(path):
    umask = os.umask(0)
    os.umask(umask)
    mode = os.stat(path).st_mode & 0o777
    check(mode == 0o666 & ~umask, f"{os.path.basename(path)} has mode {mode:o}, not {0o666 & ~umask:o}")


def case_full_disk(binary, source_dir):
    with e2e.Session(binary, source_dir) as session, tmpfs(os.path.join(session.workdir, "disk")) as disk:
        shutil.copytree(session.data_path(), os.path.join(disk, "Data"))
        filler = fill(disk, ROOM_LEFT)
        session.start_game(cwd=disk)
        check_refused(session, disk, "No space left on device")
        session.assert_running("the game to go on after the failed captures")

        # With room again, the same keys write complete files, said to be written.
        os.remove(filler)
        shot = session.screenshot()
        press_control_f12(session)
        session.wait_log_count(r"CAPTURE: Recording started: screenrec000\.gif", 1, "the recording to start")
        time.sleep(0.5)
        press_control_f12(session)
        session.wait_log_count(r"CAPTURE: Recording written: screenrec000\.gif", 1, "the recording to finish")
        check(capture_files(disk) == ["screenrec000.gif", "screenshot000.png"],
              f"after freeing room the folder holds {capture_files(disk)}")
        with Image.open(os.path.join(disk, "screenrec000.gif")) as gif:
            gif.seek(gif.n_frames - 1)
            check(gif.convert("RGB").size == shot.size, "the recording's frames are not the screenshot's size")
        for name in capture_files(disk):
            check_mode(os.path.join(disk, name))
        session.key("Escape")
        session.wait_exit()


def case_read_only_folder(binary, source_dir):
    with e2e.Session(binary, source_dir) as session, tmpfs(os.path.join(session.workdir, "ro")) as folder:
        shutil.copytree(session.data_path(), os.path.join(folder, "Data"))
        result = subprocess.run(["mount", "-o", "remount,ro", folder], capture_output=True, text=True)
        if result.returncode != 0:
            raise Skip(f"cannot make the tmpfs read-only ({result.stderr.strip()})")
        session.start_game(cwd=folder)
        check_refused(session, folder, "Read-only file system")
        session.assert_running("the game to go on after the failed captures")
        session.key("Escape")
        session.wait_exit()


def mean_error(a, b):
    histogram = ImageChops.difference(a, b).histogram()
    channels = [histogram[i * 256:(i + 1) * 256] for i in range(3)]
    return max(sum(value * count for value, count in enumerate(channel)) / sum(channel) for channel in channels)


def record_still(session):
    """Quick Control+F12, an F12 screenshot while recording, Control+F12 again: the recording's
    last frame and the screenshot, of a picture that stands still."""
    shots = session.count_log(r"CAPTURE: Screenshot written: ")
    recordings = session.count_log(r"CAPTURE: Recording written: ")
    press_control_f12(session)
    session.wait_log_count(r"CAPTURE: Recording started: ", recordings + 1, "the recording to start")
    check(session.count_log(r"CAPTURE: Screenshot written: ") == shots,
          "the quick Control+F12 also took a screenshot")
    time.sleep(0.3)
    shot = session.screenshot()
    time.sleep(0.3)
    press_control_f12(session)
    session.wait_log_count(r"CAPTURE: Recording written: ", recordings + 1, "the recording to finish")
    name = lines(session, r"CAPTURE: Recording written: (\S+)")[-1]
    with Image.open(os.path.join(session.workdir, name)) as gif:
        gif.seek(gif.n_frames - 1)
        frame = gif.convert("RGB")
    check(frame.size == e2e.WINDOW_SIZE, f"the recording is {frame.size}, not {e2e.WINDOW_SIZE}")
    return frame, shot


def check_faithful(frame, shot):
    error = mean_error(frame, shot)
    print(f"mean error per channel, last GIF frame against the screenshot: {error:.3f}")
    check(error <= MOST_MEAN_ERROR, f"mean error {error:.2f} per channel, more than {MOST_MEAN_ERROR}")
    greys = [(s, f) for s, f in zip(shot.getdata(), frame.getdata()) if s[0] == s[1] == s[2]]
    check(greys, "the picture shows no grey to check")
    turned = [(s, f) for s, f in greys if not f[0] == f[1] == f[2]]
    check(not turned, f"{len(turned)} of {len(greys)} grey pixels are not grey in the GIF, e.g. {turned[:3]}")


def case_gif_matches_screenshot(binary, source_dir):
    """In the level, standing still: the recording's last frame is the screenshot taken while
    it ran, to a mean error of at most 3 per channel, and every grey pixel stays grey."""
    with e2e.Session(binary, source_dir) as session:
        session.start_game()
        e2e.start_level(session)
        e2e.screenshot_when_still(session, 0.3, "the level never stood still")
        check_faithful(*record_still(session))
        e2e.back_to_menu(session)
        session.key("Escape")
        session.wait_exit()


def case_gif_of_resized_window(binary, source_dir):
    """A window resized to 1000 x 700 still records the 1600 x 900 frame, as its screenshots are."""
    import test_window
    with e2e.Session(binary, source_dir, window_manager=True) as session:
        session.start_game()
        session.xdotool("windowsize", "--sync", session.window, "1000", "700")
        test_window.wait_shown_size(session, 1000, 700)
        session.move_mouse(5, 5)
        e2e.screenshot_when_still(session, 0.3, "the menu never stood still")
        check_faithful(*record_still(session))
        session.key("Escape")
        session.wait_exit()


def case_recording_through_error_screen(binary, source_dir):
    """A recording still running when the error screen ends the game is completed, not lost."""
    with e2e.Session(binary, source_dir) as session:
        os.remove(session.data_path("pipwick.png"))
        session.start_game()
        session.move_mouse(5, 5)
        press_control_f12(session)
        session.wait_log_count(r"CAPTURE: Recording started: screenrec000\.gif", 1, "the recording to start")
        session.click(*e2e.centre(e2e.START_BUTTON))
        session.wait_log_count(r"ERROR: ERROR SCREEN: ", 1, "the error screen")
        time.sleep(0.3)
        session.key("Escape")
        check(session.wait_exit() == 1, "the error screen did not end the game with status 1")
        check(session.count_log(r"CAPTURE: Recording written: screenrec000\.gif") == 1,
              "the recording was not reported written")
        with Image.open(os.path.join(session.workdir, "screenrec000.gif")) as gif:
            gif.seek(gif.n_frames - 1)
            last = gif.convert("RGB")
        check(last.getpixel((5, 5)) == e2e.BLACK and e2e.red_bbox(last) is not None,
              "the recording does not end on the error screen")
        check(capture_files(session.workdir) == ["screenrec000.gif", "stderr.log"],
              f"the folder holds {capture_files(session.workdir)}")


CASES = {
    "full_disk": case_full_disk,
    "read_only_folder": case_read_only_folder,
    "gif_matches_screenshot": case_gif_matches_screenshot,
    "gif_of_resized_window": case_gif_of_resized_window,
    "recording_through_error_screen": case_recording_through_error_screen,
}


def main(argv):
    try:
        return e2e.run_cases(CASES, argv)
    except Skip as skip:
        print(f"skipped {argv[3]}: {skip}")
        return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv))
