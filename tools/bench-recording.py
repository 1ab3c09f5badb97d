#!/usr/bin/python3
"""Figures for GIF recording in the real game under Xvfb: frame rate while recording, the size
of a 20 s level recording, and how far a recorded frame is from a screenshot of it.

Usage: tools/bench-recording.py [BUILD_DIR]   (make bench runs it; it only reports, never fails)

How each figure is taken:
- The same 20 s walk through the level (right with a jump, then left with a jump), played by
  xdotool twice in one run: once without recording (the peer) and once with Control+F12
  before and after. Frames are X damage events on the game's window; the frame rate is given
  over the whole walk and for its slowest whole second.
- CPU: the game's main thread and the whole process (which adds the recording's encoder
  thread) per presented frame, from /proc.
- Finishing: from the second Control+F12 to the "Recording written" line, while the encoder
  works off the frames still queued.
- Fidelity: in the level, standing still, the last frame of a short recording against an F12
  screenshot taken while it ran: mean absolute error per channel (worst channel).
"""
import importlib.util
import os
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e  # noqa: E402
import test_captures  # noqa: E402  (mean_error, press_control_f12)

_spec = importlib.util.spec_from_file_location("bench_game", os.path.join(ROOT, "tools", "bench-game.py"))
bench_game = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bench_game)

WALK_SECONDS = 20.0
SETTLE_SECONDS = 1.0
TODAY_KB = 782  # a 20 s level recording with the old fixed-colour-cube recorder, as reported


def walk(session):
    """Right for 10 s with a jump, then left for 10 s with a jump: 20 s of input."""
    for direction, jump in (("Right", "Up"), ("Left", "space")):
        session.key_down(direction)
        time.sleep(WALK_SECONDS / 4)
        session.key(jump)
        time.sleep(WALK_SECONDS / 4 - 0.1)
        session.key_up(direction)


def slowest_second(times):
    """Fewest presents in any whole second from the first present on."""
    fewest = None
    start = 0
    for end, moment in enumerate(times):
        while times[start] < moment - 1.0:
            start += 1
        if moment - times[0] >= 1.0:
            fewest = end - start + 1 if fewest is None else min(fewest, end - start + 1)
    return fewest or 0


def walk_figures(session, record):
    session.start_game()
    watch = bench_game.FrameWatch(session.xvfb.display)
    try:
        watch.watch_window(session.window)
        e2e.start_level(session)
        time.sleep(SETTLE_SECONDS)
        if record:
            test_captures.press_control_f12(session)
            session.wait_log_count(r"CAPTURE: Recording started: ", 1, "the recording to start")
        watch.drain()
        pid = session.game.pid
        thread_before, process_before = bench_game.cpu_ns(pid)
        player = threading.Thread(target=walk, args=(session,))
        player.start()
        frames = bench_game.frames_over(watch, WALK_SECONDS)
        player.join()
        thread_after, process_after = bench_game.cpu_ns(pid)
        count = max(1, len(frames) - 1)
        figures = {
            "fps": count / (frames[-1] - frames[0]) if len(frames) > 1 else 0.0,
            "slowest_second": slowest_second(frames),
            "thread_ms": (thread_after - thread_before) / count / 1e6,
            "process_ms": (process_after - process_before) / count / 1e6,
        }
        if record:
            stopped = time.monotonic()
            test_captures.press_control_f12(session)
            session.wait_log_count(r"CAPTURE: Recording written: ", 1, "the recording to finish", timeout=120)
            figures["finish_s"] = time.monotonic() - stopped
            name = test_captures.lines(session, r"CAPTURE: Recording written: (\S+) \((.*)\)")[0]
            figures["size_kb"] = os.path.getsize(os.path.join(session.workdir, name[0])) / 1000
            figures["what"] = name[1]
        session.key("Escape")
        session.key("Escape")
        session.wait_exit()
        return figures
    finally:
        watch.close()


def fidelity(session):
    session.start_game()
    e2e.start_level(session)
    e2e.screenshot_when_still(session, 0.3, "the level never stood still")
    test_captures.press_control_f12(session)
    session.wait_log_count(r"CAPTURE: Recording started: ", 1, "the recording to start")
    time.sleep(0.3)
    shot = session.screenshot()
    time.sleep(0.3)
    test_captures.press_control_f12(session)
    session.wait_log_count(r"CAPTURE: Recording written: ", 1, "the recording to finish")
    name = test_captures.lines(session, r"CAPTURE: Recording written: (\S+)")[-1]
    with e2e.Image.open(os.path.join(session.workdir, name)) as gif:
        gif.seek(gif.n_frames - 1)
        frame = gif.convert("RGB")
    session.stop_game()
    return test_captures.mean_error(frame, shot)


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build"
    binary = os.path.join(build_dir, "pipwick")
    with e2e.Session(binary, ROOT) as session:
        plain = walk_figures(session, record=False)
        recorded = walk_figures(session, record=True)
        error = fidelity(session)
    print(f"20 s walk in the level, {WALK_SECONDS:.0f} s each, the same input:")
    for label, figures in (("not recording", plain), ("recording", recorded)):
        print(f"  {label:14s} {figures['fps']:5.1f} fps, slowest second {figures['slowest_second']} frames, "
              f"main thread {figures['thread_ms']:.2f} ms/frame, process {figures['process_ms']:.2f} ms/frame")
    print(f"  recording: {recorded['size_kb']:.0f} kB ({recorded['what']}); "
          f"{recorded['size_kb'] / TODAY_KB:.2f} x the {TODAY_KB} kB reported for the old fixed-palette recorder; "
          f"finished {recorded['finish_s']:.2f} s after Control+F12")
    print(f"standing still: last GIF frame against the F12 screenshot, mean error {error:.3f} per channel "
          f"(worst channel)")


if __name__ == "__main__":
    main()
