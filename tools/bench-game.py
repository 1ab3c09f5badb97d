#!/usr/bin/python3
"""Figures for the real game under Xvfb: frame cost, start-up, level entry, memory, pacing.

Usage: tools/bench-game.py [BUILD_DIR]      (make bench runs it; it only reports, never fails)

How each figure is taken, all from outside the process:
- Frames are seen as X damage events on the game's window: each present is one.
- Frame cost: CPU time of the game's main thread (/proc/PID/task/PID/schedstat, ns) and of the
  whole process (/proc/PID/stat) over a few seconds standing in the level, divided by the
  frames presented meanwhile. It includes the last moments of each frame's wait, which the
  engine spins rather than sleeps. Measured with "Data/Level 1.tmj" and with a 2000 x 2000 cell
  version of it (every tile layer grown to 2000 x 2000, the cells outside the original repeating
  its pattern), put in its place in a scratch copy of Data/.
- Start-up: from just before the process is started to the first frame presented in its window
  that shows the menu.
- Menu: CPU per frame of the main thread and of the process while the menu stands still.
- Threads: how many the process has, in the menu and standing in the level.
- Level entry: from the release of the mouse button on "Start Game" (sent with XTEST) to the
  first presented frame that no longer shows the menu's background.
- Peak memory: VmHWM in /proc/PID/status after a few seconds in the level.
- Window sizes: the menu, the level standing and walking (whole process) in a 1600 x 900 window,
  where the frame is drawn in place, and in the 1321 x 743 window that fits a 1366 x 768 screen
  under openbox, where it is scaled down; in one run, so the two compare.
- Frame pacing: intervals between presents over several seconds in the level, as seen by an X
  client. The GL driver's and the X server's work on each present and this script's own
  scheduling add jitter of their own; the engine's bench_frame_pacing, watched the same way and
  measured inside its process, shows how much.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import e2e  # noqa: E402  (the end-to-end tests' harness: Xvfb, game process, input)
import test_window  # noqa: E402  (the window tests' geometry: its size as the game sees it, the scaled frame)

from Xlib import X, display  # noqa: E402
from Xlib.ext import damage, xtest  # noqa: E402

BIG_MAP_CELLS = 2000
STARTUP_RUNS = 5
ENTRY_RUNS = 5
COST_SECONDS = 5.0
PACING_SECONDS = 10.0
FRAME_PERIOD_MS = 1000.0 / 60
SETTLE_SECONDS = 1.0
# A screen too small for the frame, and the window that fits it under openbox: the frame is scaled down.
SCALED_SCREEN = (1366, 768)
SCALED_WINDOW = (1321, 743)


class FrameWatch:
    """Damage events on one window (or on any mapped child of the root), with their times."""

    def __init__(self, xdisplay):
        self.dpy = display.Display(xdisplay)
        self.dpy.damage_query_version()
        self.root = self.dpy.screen().root

    def watch_root(self):
        self.root.damage_create(damage.DamageReportRawRectangles)
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.dpy.sync()

    def watch_window(self, window_id):
        self.window = self.dpy.create_resource_object("window", int(window_id))
        self.window.damage_create(damage.DamageReportRawRectangles)
        self.dpy.sync()

    def next_frame(self, deadline):
        """Time of the next damage event, or None at the deadline."""
        while time.monotonic() < deadline:
            while self.dpy.pending_events():
                event = self.dpy.next_event()
                if event.__class__.__name__ == "DamageNotify":
                    return time.monotonic()
            time.sleep(0.0002)
        return None

    def drain(self):
        while self.dpy.pending_events():
            self.dpy.next_event()

    def pixel(self, x, y):
        raw = self.window.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return raw[2], raw[1], raw[0]

    def close(self):
        self.dpy.close()


def first_frame_after_start(session):
    """Seconds from process start to its first menu frame: damage on a mapped window that then
    shows the menu's background (a window is damaged when it is mapped, before any frame)."""
    watch = FrameWatch(session.xvfb.display)

    def shows_menu(window_id):
        try:
            window = watch.dpy.create_resource_object("window", window_id)
            raw = window.get_image(5, 5, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:  # the window went away, or is not viewable yet
            return False
        return (raw[2], raw[1], raw[0]) == e2e.RAYWHITE

    try:
        watch.watch_root()
        session.start_game(wait_for_window=False)
        mapped = set()
        deadline = time.monotonic() + e2e.START_TIMEOUT
        while time.monotonic() < deadline:
            while watch.dpy.pending_events():
                event = watch.dpy.next_event()
                if event.type == X.MapNotify:
                    mapped.add(event.window.id)
                elif event.type == X.UnmapNotify:
                    mapped.discard(event.window.id)
                elif event.__class__.__name__ == "DamageNotify" and any(map(shows_menu, mapped)):
                    return time.monotonic() - session.start_time
            time.sleep(0.0002)
        return None
    finally:
        watch.close()


def click_to_level_frame(session, watch):
    """Seconds from releasing the button over "Start Game" to the first level frame."""
    session.move_mouse(*e2e.centre(e2e.START_BUTTON))
    time.sleep(0.1)
    xtest.fake_input(watch.dpy, X.ButtonPress, 1)
    watch.dpy.sync()
    time.sleep(0.05)
    watch.drain()
    xtest.fake_input(watch.dpy, X.ButtonRelease, 1)
    watch.dpy.sync()
    released = time.monotonic()
    deadline = released + e2e.EVENT_TIMEOUT
    while True:
        presented = watch.next_frame(deadline)
        if presented is None:
            return None
        if watch.pixel(5, 5) != e2e.RAYWHITE:
            return presented - released


def cpu_ns(pid):
    """(main thread's CPU time, whole process's CPU time), both in nanoseconds."""
    with open(f"/proc/{pid}/task/{pid}/schedstat") as schedstat:
        thread = int(schedstat.read().split()[0])
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    return thread, ticks * 1_000_000_000 // os.sysconf("SC_CLK_TCK")


def frames_over(watch, seconds):
    """Present times over `seconds`."""
    times = []
    deadline = time.monotonic() + seconds
    while True:
        presented = watch.next_frame(deadline)
        if presented is None:
            return times
        times.append(presented)


def cpu_per_frame(pid, count_frames):
    """Frames seen while `count_frames()` runs (it returns how many), and the main thread's and the
    whole process's CPU per frame in that time."""
    thread_before, process_before = cpu_ns(pid)
    frames = count_frames()
    thread_after, process_after = cpu_ns(pid)
    count = max(1, frames - 1)
    return {
        "frames": frames,
        "thread_ms": (thread_after - thread_before) / count / 1e6,
        "process_ms": (process_after - process_before) / count / 1e6,
    }


def walking_figures(session, watch):
    """CPU per frame while Pipwick walks to and fro across the middle of the screen, in view:
    a second each way, from the middle to the left, back over it to the right, and back."""
    def walk():
        frames = 0
        for key in ("Left", "Right", "Right", "Left"):
            session.key_down(key)
            frames += len(frames_over(watch, 1.0))
            session.key_up(key)
        return frames

    watch.drain()
    return cpu_per_frame(session.game.pid, walk)


def level_figures(session, label, window_size=None, **env):
    """Frame cost, peak memory and pacing in the level of the session's Data/; with `window_size`,
    once the window has that size, with "Start Game" clicked where the scaled frame shows it."""
    session.start_game(**env)
    start_at = None
    if window_size:
        geometry = test_window.settled_geometry(session, *window_size)
        start_at = test_window.frame_to_window(geometry, *e2e.centre(e2e.START_BUTTON))
    watch = FrameWatch(session.xvfb.display)
    try:
        watch.watch_window(session.window)
        e2e.start_level(session, at=start_at)
        time.sleep(SETTLE_SECONDS)
        watch.drain()
        figures = cost_figures(watch, session.game.pid)
        figures["vmhwm_mb"] = session.proc_status("VmHWM") / 1024
        if label == "Level 1":
            figures["walking"] = walking_figures(session, watch)
        pacing = frames_over(watch, PACING_SECONDS) if label.startswith("Level 1") else []
        figures["intervals_ms"] = [(b - a) * 1000 for a, b in zip(pacing, pacing[1:])]
        session.key("Escape")
        session.key("Escape")
        session.wait_exit()
        return figures
    finally:
        watch.close()


def grow_tile_layers(layers, columns, rows):
    for layer in layers:
        if layer["type"] == "group":
            grow_tile_layers(layer["layers"], columns, rows)
        elif layer["type"] == "tilelayer":
            width, height, data = layer["width"], layer["height"], layer["data"]
            layer["data"] = [data[(r % height) * width + (c % width)] for r in range(rows) for c in range(columns)]
            layer["width"], layer["height"] = columns, rows


def make_big_level(session):
    path = session.data_path("Level 1.tmj")
    with open(path) as level:
        data = json.load(level)
    data["width"] = data["height"] = BIG_MAP_CELLS
    grow_tile_layers(data["layers"], BIG_MAP_CELLS, BIG_MAP_CELLS)
    with open(path, "w") as level:
        json.dump(data, level, separators=(",", ":"))
    return os.path.getsize(path)


def mapcheck_peak_mb(binary, path):
    """Peak resident size of the map checker reading `path`, as GNU time reports it. (A child
    forked straight from this script would count this script's own memory before its exec.)"""
    checker = os.path.join(os.path.dirname(binary), "pipwick-mapcheck")
    if not os.access(checker, os.X_OK) or not os.access("/usr/bin/time", os.X_OK):
        return None
    measured = subprocess.run(["/usr/bin/time", "-f", "%M", checker, path], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    return int(measured.stderr.strip().splitlines()[-1]) / 1024


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def report_startup_and_entry(binary):
    startups, entries = [], []
    with e2e.Session(binary, ROOT) as session:
        for _ in range(STARTUP_RUNS):
            seconds = first_frame_after_start(session)
            if seconds is not None:
                startups.append(seconds * 1000)
            session.window = session.wait_for_window()
            session.key("Escape")
            session.wait_exit()
        session.start_game()
        watch = FrameWatch(session.xvfb.display)
        try:
            watch.watch_window(session.window)
            for _ in range(ENTRY_RUNS):
                seconds = click_to_level_frame(session, watch)
                if seconds is not None:
                    entries.append(seconds * 1000)
                e2e.back_to_menu(session)
        finally:
            watch.close()
        session.key("Escape")
        session.wait_exit()
    print(f"start-up, process start to first menu frame: median {statistics.median(startups):.1f} ms, "
          f"max {max(startups):.1f} ms ({len(startups)} runs; target under 150 ms)")
    print(f"'Start Game' click to first level frame: median {statistics.median(entries):.1f} ms, "
          f"max {max(entries):.1f} ms ({len(entries)} runs; target under 150 ms)")


def cost_figures(watch, pid):
    """Frames seen over COST_SECONDS, the main thread's and the whole process's CPU per frame
    in that time, and the threads alive at its end."""
    figures = cpu_per_frame(pid, lambda: len(frames_over(watch, COST_SECONDS)))
    figures["threads"] = len(os.listdir(f"/proc/{pid}/task"))
    return figures


def menu_figures(session, window_size=None):
    """CPU per frame and threads alive while the menu stands still (once the window is
    `window_size`, when given)."""
    session.start_game()
    if window_size:
        test_window.wait_shown_size(session, *window_size)
    watch = FrameWatch(session.xvfb.display)
    try:
        watch.watch_window(session.window)
        session.move_mouse(5, 5)
        time.sleep(SETTLE_SECONDS)
        watch.drain()
        figures = cost_figures(watch, session.game.pid)
        session.key("Escape")
        session.wait_exit()
        return figures
    finally:
        watch.close()


def report_menu(binary):
    with e2e.Session(binary, ROOT) as session:
        menu = menu_figures(session)
    print(f"frame cost, menu standing still: main thread {menu['thread_ms']:.2f} ms, whole process "
          f"{menu['process_ms']:.2f} ms per frame over {menu['frames']} frames (target at most 1.0 ms, "
          f"{menu['process_ms'] * 60 / 1000:.3f} of a core); {menu['threads']} threads")
    return menu


def report_levels(binary, menu):
    with e2e.Session(binary, ROOT) as session:
        small = level_figures(session, "Level 1")
    with e2e.Session(binary, ROOT) as session:
        size = make_big_level(session)
        big = level_figures(session, "big")
        checker_mb = mapcheck_peak_mb(binary, session.data_path("Level 1.tmj"))
    # For comparison: SDL's software renderer instead of the OpenGL one it picks under Xvfb.
    with e2e.Session(binary, ROOT) as session:
        software = level_figures(session, "Level 1, software", SDL_RENDER_DRIVER="software")
    runs = [("Level 1 (40 x 67 cells)", small),
            (f"generated {BIG_MAP_CELLS} x {BIG_MAP_CELLS} cells ({size / 1e6:.0f} MB of JSON)", big),
            ("Level 1, SDL_RENDER_DRIVER=software", software)]
    for name, figures in runs:
        print(f"frame cost, {name}: main thread {figures['thread_ms']:.2f} ms, whole process "
              f"{figures['process_ms']:.2f} ms per frame over {figures['frames']} frames; "
              f"peak memory VmHWM {figures['vmhwm_mb']:.1f} MB (target under 150 MB); "
              f"{figures['threads']} threads (target at most 6)")
    print(f"big map / Level 1, main thread CPU per frame: {big['thread_ms'] / small['thread_ms']:.2f} "
          f"(target within 1.3)")
    walking = small["walking"]
    print(f"frame cost, Level 1 with Pipwick walking: main thread {walking['thread_ms']:.2f} ms, whole process "
          f"{walking['process_ms']:.2f} ms per frame over {walking['frames']} frames")
    print(f"Level 1 / the menu standing still, main thread CPU per frame: standing still "
          f"{small['thread_ms'] / menu['thread_ms']:.2f} (target at most 1.5), walking "
          f"{walking['thread_ms'] / menu['thread_ms']:.2f} (target at most 2)")
    if checker_mb is not None:
        print(f"peak memory, pipwick-mapcheck reading the generated {BIG_MAP_CELLS} x {BIG_MAP_CELLS} map "
              f"(three tile layers): {checker_mb:.1f} MB (target under 120 MB)")
    for name, figures in [runs[0], runs[2]]:
        intervals = figures["intervals_ms"]
        if not intervals:
            continue
        deviations = [abs(i - FRAME_PERIOD_MS) for i in intervals]
        print(f"frame pacing, {name}, {len(intervals)} intervals: median {statistics.median(intervals):.3f} ms "
              f"(target 16.67 +- 0.2), 99th percentile of |interval - 16.67| {percentile(deviations, 0.99):.3f} ms "
              f"(target under 1.5), max {max(intervals):.2f} ms")
    return small


def scaled_session(binary):
    """A session on the small screen, with openbox, whose frame makes the game's window fit it."""
    return e2e.Session(binary, ROOT, screen=f"{SCALED_SCREEN[0]}x{SCALED_SCREEN[1]}x24", window_manager=True)


def report_window_sizes(binary, in_place_menu, in_place_level):
    """The menu, the level standing and walking at each window size, in one run: in a window of the
    frame's size, which draws in place, they are the figures taken above; then in the smaller
    window that the frame is scaled into."""
    with scaled_session(binary) as session:
        scaled_menu = menu_figures(session, SCALED_WINDOW)
    with scaled_session(binary) as session:
        scaled_level = level_figures(session, "Level 1", SCALED_WINDOW)
    rows = [(*e2e.WINDOW_SIZE, in_place_menu, in_place_level), (*SCALED_WINDOW, scaled_menu, scaled_level)]
    for width, height, menu, level in rows:
        core = menu["process_ms"] * 60 / 1000
        print(f"window {width} x {height}: menu standing still {menu['process_ms']:.2f} ms a frame ({core:.3f} of a "
              f"core; target at most 0.06), level standing {level['process_ms']:.2f} ms "
              f"({level['process_ms'] / menu['process_ms']:.2f} x the menu; target at most 1.5), walking "
              f"{level['walking']['process_ms']:.2f} ms ({level['walking']['process_ms'] / menu['process_ms']:.2f} x "
              f"the menu; target at most 2); whole process, {menu['frames']}, {level['frames']} and "
              f"{level['walking']['frames']} frames")


def report_observation_floor(build_dir):
    """The engine's own pacing benchmark, watched the same way: how much of the jitter above
    comes from the presenting path (GL driver, X server) and this watch rather than the loop."""
    pacer = os.path.join(build_dir, "bench", "bench_frame_pacing")
    if not os.access(pacer, os.X_OK):
        return
    with e2e.Session(pacer, ROOT) as session:
        process = subprocess.Popen([pacer, "--engine-only"], env=session.env(), stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        try:
            window = e2e.wait_for(lambda: session.xdotool("search", "--onlyvisible", "--name", "^frame pacing$",
                                                          check_status=False).split(), e2e.START_TIMEOUT,
                                  "the pacing benchmark's window")[0]
            watch = FrameWatch(session.xvfb.display)
            try:
                watch.watch_window(window)
                frames = frames_over(watch, PACING_SECONDS / 2)
            finally:
                watch.close()
            inside = process.communicate(timeout=e2e.START_TIMEOUT)[0]
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    intervals = [(b - a) * 1000 for a, b in zip(frames, frames[1:])]
    deviations = [abs(i - FRAME_PERIOD_MS) for i in intervals]
    inside_p99 = re.search(r"engine's clock: p99 \|interval - target\|\s+([\d.]+)", inside)
    print(f"for comparison, bench_frame_pacing (idle frames) under the same Xvfb: seen from X, median "
          f"{statistics.median(intervals):.3f} ms, 99th percentile of deviation {percentile(deviations, 0.99):.3f} ms; "
          f"measured inside the process, 99th percentile {inside_p99.group(1) if inside_p99 else '?'} ms")


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    binary = os.path.join(build_dir, "pipwick")
    if not os.access(binary, os.X_OK):
        print(f"bench-game: no game at {binary}; build first", file=sys.stderr)
        return 0
    # Thread counts are taken as a player has them: Mesa's rasteriser choosing its own.
    os.environ.pop("LP_NUM_THREADS", None)
    print(f"bench-game: {binary} under Xvfb ({os.cpu_count()} CPUs)")
    try:
        report_startup_and_entry(binary)
        menu = report_menu(binary)
        level = report_levels(binary, menu)
        report_window_sizes(binary, menu, level)
        report_observation_floor(build_dir)
    except (e2e.TestFailure, OSError, ValueError, ZeroDivisionError) as problem:
        print(f"bench-game: could not finish the measurements: {problem}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
