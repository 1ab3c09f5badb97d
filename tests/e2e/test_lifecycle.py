#!/usr/bin/python3
"""Entering and leaving the level many times: everything loaded is released, memory settles.

The engine logs every texture and sound it loads and releases; after each round in the menu
the two counts must be equal again, file by file. The resident set size is read after round
10 and after the last round: what the first rounds grew (allocator pools, caches) must not
keep growing.

Usage: test_lifecycle.py BINARY SOURCE_DIR CASE
"""
import collections
import re
import subprocess
import sys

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


CASES = {"enter_and_leave": case_enter_and_leave}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
