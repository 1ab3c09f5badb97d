#!/usr/bin/python3
"""Entering and leaving the level many times: everything loaded is released, memory settles;
and however the game ends, it closes what it opened in order.

The engine logs every texture and sound it loads and releases; after each round in the menu
the two counts must be equal again, file by file. The resident set size is read after round
10 and after the last round: what the first rounds grew (allocator pools, caches) must not
keep growing.

Usage: test_lifecycle.py BINARY SOURCE_DIR CASE
"""
import collections
import os
import re
import subprocess
import sys
import time

import e2e
from e2e import check

ROUNDS = 50
SETTLED_AFTER = 10
# Growth allowed between round 10 and round 50. A leak of the level's assets (about 1.5 MB of
# pixels and sounds per round) would grow far past it: 60 MB over those 40 rounds. The level's
# frame-sized map picture (5.5 MB) is freed on leaving, but the allocator may still hold its
# pages at one reading and not at the other, so the limit leaves room for two of them.
RSS_GROWTH_LIMIT_KB = 12 * 1024
# AddressSanitizer keeps freed memory in quarantine (up to 256 MB), so its RSS only tells
# leaks apart at a much larger scale.
RSS_GROWTH_LIMIT_SANITIZED_KB = 96 * 1024


def sanitized(binary):
    symbols = subprocess.run(["nm", "-D", "--undefined-only", binary], capture_output=True, text=True)
    return "__asan_init" in symbols.stdout


def held(log):
    """Files loaded and not yet released, with how many times each."""
    balance = collections.Counter()
    lines = re.findall(r"INFO: (TEXTURE|SOUND): (loaded|created|unloaded|Loaded|Released) (\S+)", log)
    for kind, action, name in lines:
        balance[(kind, name)] += 1 if action in ("loaded", "created", "Loaded") else -1
    return {key: count for key, count in balance.items() if count}


def case_enter_and_leave(binary, source_dir):
    limit = RSS_GROWTH_LIMIT_SANITIZED_KB if sanitized(binary) else RSS_GROWTH_LIMIT_KB
    with e2e.Session(binary, source_dir) as session:
        session.start_game()
        rss = {}
        for round_number in range(1, ROUNDS + 1):
            e2e.start_level(session)
            e2e.back_to_menu(session)
            still_held = held(session.log_text())
            check(not still_held, f"after round {round_number} still loaded: {still_held}")
            if round_number in (SETTLED_AFTER, ROUNDS):
                rss[round_number] = session.proc_status("VmRSS")
        log = session.log_text()
        check(session.count_log(r"TEXTURE: loaded Data/pipwick\.png") == ROUNDS,
              "the level was not entered the expected number of times")
        growth = rss[ROUNDS] - rss[SETTLED_AFTER]
        print(f"VmRSS after round {SETTLED_AFTER}: {rss[SETTLED_AFTER]} kB, after round {ROUNDS}: "
              f"{rss[ROUNDS]} kB, growth {growth} kB (limit {limit} kB); "
              f"{len(re.findall('TEXTURE: loaded', log))} textures loaded and released")
        check(growth <= limit, f"memory kept growing: {growth} kB from round {SETTLED_AFTER} to {ROUNDS}")
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape in the menu did not end the game with status 0")
        check(not held(session.log_text()), "resources still loaded at exit")


def end_by_quitting(session):
    session.key("Escape")
    return 0


def end_by_closing_the_level(session):
    e2e.start_level(session)
    session.close_window()
    return 0


def end_on_the_error_screen(session):
    os.remove(session.data_path("pipwick.png"))
    session.click(*e2e.centre(e2e.START_BUTTON))
    session.wait_log_count(r"ERROR: ERROR SCREEN: ", 1, "the error screen")
    session.key("Escape")
    return 1


def case_closes_in_order(binary, source_dir):
    """The level's sounds go before the audio device, the audio device before the window, and
    the window closes last, whether the game ends in the menu, in the level or on the error screen."""
    for end in (end_by_quitting, end_by_closing_the_level, end_on_the_error_screen):
        with e2e.Session(binary, source_dir) as session:
            session.start_game()
            status = end(session)
            check(session.wait_exit() == status, f"{end.__name__}: the game did not end with status {status}")
            lines = [line for line in session.log_text().splitlines() if line.startswith("INFO: ")]
            check(lines and lines[-1] == "INFO: WINDOW: Closed", f"{end.__name__}: the window is not closed last")
            audio = [k for k, line in enumerate(lines) if line == "INFO: AUDIO: Device closed"]
            check(len(audio) == 1 and audio[0] == len(lines) - 2,
                  f"{end.__name__}: the audio device is not closed once, just before the window")
            sounds = [k for k, line in enumerate(lines) if line.startswith("INFO: SOUND: Released")]
            check(all(k < audio[0] for k in sounds), f"{end.__name__}: a sound was released after the audio device")
            check(not held(session.log_text()), f"{end.__name__}: resources still loaded at exit")


# What a clean play says, and nothing else: the data folder, the font where it is read from the
# system (as the Debian package does), the window and the sound, the level coming and going, the
# screenshot, and the closing.
CLEAN_PLAY_LINES = [
    r"INFO: DATA: reading the game's files from Data",
    r"INFO: TEXT: font read from \S+",
    r"INFO: WINDOW: .*",
    r"INFO: AUDIO: Device opened: .*",
    r"INFO: LEVEL: started Data/Level 1\.tmj: \d+ pictures and 2 sounds loaded in \d+ ms",
    r"INFO: CAPTURE: Screenshot written: screenshot\d+\.png \(1600 x 900\)",
    r"INFO: LEVEL: left Data/Level 1\.tmj",
    r"INFO: AUDIO: Device closed",
    r"INFO: WINDOW: Closed",
]


def case_clean_play(binary, source_dir):
    """A play in which nothing goes wrong writes nothing on stderr, so that an editor that runs the
    game and counts stderr's lines as errors counts none; stdout says what happened, a line for
    each thing, not one for each picture or sound."""
    with e2e.Session(binary, source_dir) as session:
        session.start_game(errors_apart=True, PIPWICK_LOG="")
        e2e.start_level(session)
        session.key_down("Right")
        time.sleep(0.3)
        session.key_up("Right")
        session.key("Up")
        session.screenshot()
        e2e.back_to_menu(session)
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape twice did not end the game with status 0")
        errors = session.errors_without_leak_report()
        check(errors == "", f"a clean play wrote on stderr:\n{errors}")
        said = session.log_text().splitlines()
        unknown = [line for line in said if not any(re.fullmatch(known, line) for known in CLEAN_PLAY_LINES)]
        check(not unknown, f"lines a clean play should not need:\n" + "\n".join(unknown))
        check(len(said) <= 12, f"{len(said)} lines for a clean play:\n" + "\n".join(said))
        print(f"a clean play: {len(said)} lines on stdout, none on stderr:\n" + "\n".join(said))


CASES = {"enter_and_leave": case_enter_and_leave, "closes_in_order": case_closes_in_order,
         "clean_play": case_clean_play}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
