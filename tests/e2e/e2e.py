"""The whole game from the outside: a private X server, the game in a scratch folder, xdotool.

Every test script builds on this module. A `Session` starts its own Xvfb (the server picks a
free display number itself), copies Data/ into a temporary working directory so that a test
may break assets and collect screenshots there, runs the game with its stderr in a log file,
drives it with xdotool and reads its F12 screenshots back with PIL. Leaving the `with` block
ends the game and the server and removes the folder, whatever happened.

Waits are for conditions with deadlines (a window appears, a log line is written), never
bare sleeps, so the tests hold on a slow, busy machine.
"""
import ctypes
import io
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageChops

WINDOW_TITLE = "RayLib - Quorvel"
WINDOW_SIZE = (1600, 900)
SCREEN = "1920x1080x24"  # larger than the window, so all of it is on screen

# Colours the game draws with.
RAYWHITE = (245, 245, 245)
RED = (230, 41, 55)
BLACK = (0, 0, 0)

# Generous limits: CI may run many of these at once on two cores, possibly under ASan.
START_TIMEOUT = 60.0
EVENT_TIMEOUT = 30.0
EXIT_TIMEOUT = 30.0

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in each child before exec: if this script is killed (a ctest timeout), so is it."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _copy_until_closed(controller, log):
    """Copies what a pseudo-terminal receives into `log` until the last program on it exits."""
    try:
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # EIO: nothing holds the terminal open any more
                break
            if not chunk:
                break
            log.write(chunk.replace(b"\r\n", b"\n"))
            log.flush()
    finally:
        os.close(controller)


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def end_process(process, grace=10):
    """Asks a child process to end, and kills it if it has not after `grace` seconds."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_for(predicate, timeout, what):
    """Polls `predicate` until it returns something true; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    delay = 0.005
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(delay)
        delay = min(delay * 2, 0.05)


def run_headless(program, args, cwd):
    """Runs `program` with `args` in `cwd` to its end where no window can open: no display, SDL's
    dummy drivers (so that a failure started without a terminal shows no message box either).
    Returns the finished process, with its output as text."""
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    return subprocess.run([program, *args], cwd=cwd, env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=EVENT_TIMEOUT)


class Xvfb:
    """A private X server on a display number of its own choosing."""

    def __init__(self, screen=SCREEN):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + START_TIMEOUT
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                check(time.monotonic() < deadline, "Xvfb did not report its display")
                chunk = pipe.read(1)
                if not chunk:
                    raise TestFailure("Xvfb exited before it was ready")
                number += chunk
        self.display = ":" + number.decode().strip()

    def stop(self):
        end_process(self.process)


class WindowManager:
    """Openbox on an X server, for tests where decorations, minimizing or full screen matter."""

    def __init__(self, display):
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=display),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=_die_with_parent)
        wait_for(lambda: self._frames_a_window(display), START_TIMEOUT, "openbox to manage new windows")
        time.sleep(0.3)  # the rest of openbox's start-up, which may still drop a window's first map

    def _frames_a_window(self, display):
        """Maps a small window and reports whether openbox framed it within two seconds. Openbox
        announces itself before it handles new windows, and a window mapped in between is never
        shown (a program waiting for it to appear, as SDL does, waits for ever)."""
        from Xlib import X, display as xdisplay

        check(self.process.poll() is None, "openbox exited at start-up")
        dpy = xdisplay.Display(display)
        try:
            root = dpy.screen().root
            probe = root.create_window(0, 0, 16, 16, 0, X.CopyFromParent)
            probe.map()
            dpy.sync()
            deadline = time.monotonic() + 2.0
            while time.monotonic() < deadline:
                if probe.query_tree().parent != root:
                    return True
                time.sleep(0.01)
            return False
        finally:
            dpy.close()

    def stop(self):
        end_process(self.process)


class Session:
    """An X server, a scratch working directory holding a copy of Data/, and at most one game.
    `screen` is the server's screen (WIDTHxHEIGHTxDEPTH); `window_manager` runs openbox on it;
    without `copy_data` the working directory starts empty."""

    def __init__(self, binary, source_dir, copy_data=True, screen=SCREEN, window_manager=False):
        self.binary = os.path.abspath(binary)
        self.source_dir = os.path.abspath(source_dir)
        self.copy_data = copy_data  # False: an empty working directory
        self.screen = screen
        self.use_window_manager = window_manager
        self.window_manager = None
        self.workdir = None
        self.xvfb = None
        self.game = None
        self.game_dir = None
        self.window = None
        self._log = None
        self._copier = None  # copies a pseudo-terminal's output into the log

    def __enter__(self):
        self.workdir = tempfile.mkdtemp(prefix="pipwick-e2e-")
        if self.copy_data:
            shutil.copytree(os.path.join(self.source_dir, "Data"), self.data_path())
        self.xvfb = Xvfb(self.screen)
        if self.use_window_manager:
            self.window_manager = WindowManager(self.xvfb.display)
        return self

    def __exit__(self, *exc):
        self.stop_game()
        if self.window_manager:
            self.window_manager.stop()
        if self.xvfb:
            self.xvfb.stop()
        if exc[0] is not None and self.workdir:
            # Keep what the failing run saw next to its log, for the person reading it.
            print(f"e2e: working directory kept for inspection: {self.workdir}", file=sys.stderr)
            log = self.log_text()
            if log:
                print("e2e: game's stderr (last 3000 characters):\n" + log[-3000:], file=sys.stderr)
        elif self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
        return False

    # ---- the scratch copy of the assets ------------------------------------------------
    def data_path(self, *parts):
        return os.path.join(self.workdir, "Data", *parts)

    # ---- the game process ----------------------------------------------------------------
    def env(self, **overrides):
        env = dict(os.environ)
        env.pop("SDL_RENDER_DRIVER", None)
        env.update(DISPLAY=self.xvfb.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        # The log's every picture and sound, for the tests that count what is loaded and released.
        env["PIPWICK_LOG"] = "all"
        # In a sanitized build, leaks are judged by check_sanitizer_report, not by the exit
        # status, which stays the game's own.
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "exitcode=0"]))
        env.update(overrides)
        return env

    def start_game(self, wait_for_window=True, cwd=None, args=(), terminal=False, errors_apart=False, **env):
        """Starts the game in the scratch directory (or `cwd`, which must hold Data/ too), with
        command-line `args`; by default waits until its window shows. With `terminal`, its
        output goes to a pseudo-terminal, as when started from a shell, and from there to the log.
        The log holds stdout and stderr as they come; with `errors_apart`, stderr goes to a file
        of its own instead (errors_text)."""
        self.stop_game()
        self.game_dir = cwd or self.workdir
        self._log = open(os.path.join(self.workdir, "stderr.log"), "wb")
        self.start_time = time.monotonic()
        output = self._log
        if terminal:
            controller, output = pty.openpty()
        errors = open(os.path.join(self.workdir, "errors.log"), "wb") if errors_apart else subprocess.STDOUT
        self.game = subprocess.Popen([self.binary, *args], cwd=self.game_dir, env=self.env(**env),
                                     stdin=subprocess.DEVNULL, stdout=output,
                                     stderr=errors, preexec_fn=_die_with_parent)
        if errors_apart:
            errors.close()
        if terminal:
            os.close(output)
            self._copier = threading.Thread(target=_copy_until_closed, args=(controller, self._log), daemon=True)
            self._copier.start()
        self.window = None
        if wait_for_window:
            self.window = self.wait_for_window()
        return self.game

    def wait_for_window(self, timeout=START_TIMEOUT):
        # While the renderer is being set up SDL may hide, recreate and show the window again;
        # input sent then is lost. The audio device opens only after all that is done.
        self.wait_log_count(r"INFO: AUDIO: Device opened", 1, "the game to open its window", timeout)

        def find():
            self.assert_running("its window to appear")
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(WINDOW_TITLE)}$",
                                 check_status=False).split()
            return found[0] if found else None
        window = wait_for(find, timeout, "the game's window")
        # Keyboard events from XTEST go to the focused window; without a window manager the
        # game's window has to be given the focus by hand.
        self.xdotool("windowfocus", "--sync", window)
        return window

    def assert_running(self, while_doing):
        status = self.game.poll()
        if status is not None:
            raise TestFailure(f"the game exited with status {status} while waiting for {while_doing}")

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """The game's exit status, once the sanitizers (in a sanitized build) found nothing."""
        try:
            status = self.game.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the game did not exit within {timeout:.0f} s")
        # Output through a pseudo-terminal is in the log only once its copier has read the last of it.
        if self._copier:
            self._copier.join(timeout=EXIT_TIMEOUT)
            self._copier = None
        self.check_sanitizer_report()
        return status

    def check_sanitizer_report(self):
        """Fails on any AddressSanitizer or UndefinedBehaviorSanitizer error, and on any leak
        allocated from the game's own code.

        Leaks whose allocation never passes through the game's code are left alone: under X11
        the system's libraries (D-Bus, the X extension libraries and the GL driver that SDL and
        Mesa load and unload again) keep a few allocations to the end that LeakSanitizer reports
        and often cannot even name, since their modules are unloaded by then."""
        log = self.log_text() + self.errors_text()
        for marker in ("ERROR: AddressSanitizer", "runtime error:"):
            check(marker not in log, f"sanitizer report in the game's stderr:\n{log[log.find(marker) - 200:][:4000]}")
        ours = (os.path.join(self.source_dir, "src") + "/", self.binary + "+")
        for leak in re.split(r"\n(?=(?:Direct|Indirect) leak of )", log)[1:]:
            stack = leak.split("\n\n")[0]
            check(not any(mark in stack for mark in ours), f"the game leaks memory:\n{stack}")

    def stop_game(self):
        if self.game:
            end_process(self.game)
        if self._copier:
            self._copier.join(timeout=EXIT_TIMEOUT)
            self._copier = None
        if self._log:
            self._log.close()
            self._log = None

    def _text_of(self, name):
        path = os.path.join(self.workdir or "", name)
        if not self.workdir or not os.path.exists(path):
            return ""
        with open(path, "rb") as written:
            return written.read().decode(errors="replace")

    def log_text(self):
        return self._text_of("stderr.log")

    def errors_text(self):
        """What the game wrote on stderr, when it was started with `errors_apart`."""
        return self._text_of("errors.log")

    def errors_without_leak_report(self):
        """errors_text without LeakSanitizer's report of a sanitized build, which
        check_sanitizer_report judges: what the game itself wrote on stderr."""
        return re.sub(r"=+\n==\d+==ERROR: LeakSanitizer:.*?SUMMARY: AddressSanitizer: [^\n]*\n\n*", "",
                      self.errors_text(), flags=re.DOTALL).strip("\n")

    def count_log(self, pattern):
        return len(re.findall(pattern, self.log_text(), re.MULTILINE))

    def wait_log_count(self, pattern, count, what, timeout=EVENT_TIMEOUT):
        def reached():
            self.assert_running(what)
            return self.count_log(pattern) >= count
        wait_for(reached, timeout, what)

    def proc_status(self, field):
        """A field of /proc/PID/status in kB, such as VmRSS or VmHWM."""
        with open(f"/proc/{self.game.pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise TestFailure(f"no {field} in /proc/{self.game.pid}/status")

    # ---- input -------------------------------------------------------------------------
    def xdotool(self, *args, check_status=True):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True,
                                timeout=EVENT_TIMEOUT)
        if check_status and result.returncode != 0:
            raise TestFailure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def key(self, *names):
        """Presses and releases each key in turn (X keysym names: Escape, Right, F12, w...)."""
        self.xdotool("key", "--delay", "40", *names)

    def key_down(self, name):
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)

    def move_mouse(self, x, y):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))

    def click(self, x, y):
        """A left click at window pixel (x, y), with a frame's time between the steps so that
        the game sees the pointer arrive, the button go down and the button come up."""
        frame = 0.04
        self.move_mouse(x, y)
        time.sleep(frame)
        self.xdotool("mousedown", "1")
        time.sleep(frame)
        self.xdotool("mouseup", "1")

    def close_window(self, window=None):
        """Asks the game's window (or `window`) to close the way a window manager's close button
        does: a WM_DELETE_WINDOW client message (xdotool's windowclose would destroy it instead)."""
        from Xlib import X, display
        from Xlib.protocol import event

        dpy = display.Display(self.xvfb.display)
        try:
            window = dpy.create_resource_object("window", int(window or self.window))
            protocols = dpy.intern_atom("WM_PROTOCOLS")
            delete = dpy.intern_atom("WM_DELETE_WINDOW")
            check(delete in (window.get_wm_protocols() or []),
                  "the window does not take WM_DELETE_WINDOW")
            message = event.ClientMessage(window=window, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(message, event_mask=X.NoEventMask)
            dpy.sync()
        finally:
            dpy.close()

    # ---- screenshots -------------------------------------------------------------------
    def screenshot(self):
        """Presses F12 and returns the game's screenshot (RGB) once the engine has written it."""
        before = self.count_log(r"CAPTURE: Screenshot written: ")
        self.key("F12")
        self.wait_log_count(r"CAPTURE: Screenshot written: ", before + 1, "the F12 screenshot")
        name = re.findall(r"CAPTURE: Screenshot written: (\S+)", self.log_text())[-1]
        with Image.open(os.path.join(self.game_dir, name)) as image:
            shot = image.convert("RGB")
        check(shot.size == WINDOW_SIZE, f"screenshot is {shot.size}, not {WINDOW_SIZE}")
        return shot


def window_title(dpy, window):
    """A window's title as a window manager shows it: _NET_WM_NAME, else WM_NAME."""
    named = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), dpy.intern_atom("UTF8_STRING"))
    if named:
        return named.value.decode(errors="replace")
    old = window.get_wm_name()
    return old.decode(errors="replace") if isinstance(old, bytes) else old


def top_level_window(session, title):
    """The id of a top-level window titled `title`, or None."""
    from Xlib import display, error

    dpy = display.Display(session.xvfb.display)
    try:
        for window in dpy.screen().root.query_tree().children:
            try:
                if window_title(dpy, window) == title:
                    return str(window.id)
            except error.BadWindow:
                continue  # it closed between the listing and the question: it is not the one
        return None
    finally:
        dpy.close()


def window_picture(session, window):
    """What the X server shows of `window`, as an RGB image."""
    result = subprocess.run(["import", "-window", str(window), "png:-"], env=session.env(), capture_output=True,
                            timeout=EVENT_TIMEOUT)
    check(result.returncode == 0, f"import -window {window} failed: {result.stderr.decode(errors='replace')}")
    with Image.open(io.BytesIO(result.stdout)) as image:
        return image.convert("RGB")


def screenshot_when_still(session, interval, what, take=None):
    """Takes screenshots `interval` seconds apart until two in a row are equal, and returns the
    last: the picture has stopped changing. Fails with `what` if it never does. `take` reads the
    picture (by default the screen's screenshot)."""
    take = take or session.screenshot
    previous = take()
    deadline = time.monotonic() + EVENT_TIMEOUT
    while True:
        check(time.monotonic() < deadline, what)
        time.sleep(interval)
        shot = take()
        if images_equal(previous, shot):
            return shot
        previous = shot


# ---- menu geometry ------------------------------------------------------------------------
START_BUTTON = (660, 450, 280, 70)
QUIT_BUTTON = (660, 530, 280, 70)


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


LEVEL = "Data/Level 1.tmj"


def level_started(level=LEVEL):
    """The log's line for the level `level` once it has loaded."""
    return r"INFO: LEVEL: started " + re.escape(level) + ": "


def level_left(level=LEVEL):
    """The log's line for the level `level` once it has let go of everything it loaded."""
    return r"INFO: LEVEL: left " + re.escape(level) + "$"


def start_level(session, level=LEVEL, at=None):
    """Clicks "Start Game" (at window point `at` when the frame is scaled, else where the frame has
    it) and waits until the level `level` has loaded."""
    loaded = level_started(level)
    before = session.count_log(loaded)
    session.click(*(at or centre(START_BUTTON)))
    session.wait_log_count(loaded, before + 1, "the level to load")
    # The pointer stays off the buttons so that the menu, once back, draws them unhovered.
    session.move_mouse(5, 5)


def back_to_menu(session, level=LEVEL):
    """Escape in the level: waits until the level `level` has let go of what it loaded."""
    unloaded = level_left(level)
    before = session.count_log(unloaded)
    session.key("Escape")
    session.wait_log_count(unloaded, before + 1, "the level to close")


# ---- pixel helpers ------------------------------------------------------------------------
def red_bbox(image, box=None):
    """Bounding box (left, top, right, bottom; right and bottom exclusive) of red pixels."""
    region = image.crop(box) if box else image
    r, g, b = region.split()
    # r - g > 60 and r - b > 50 picks the game's red and its blends, not greys or black.
    red = ImageChops.subtract(r, g).point(lambda v: 255 if v > 60 else 0)
    red2 = ImageChops.subtract(r, b).point(lambda v: 255 if v > 50 else 0)
    found = ImageChops.multiply(red, red2).getbbox()
    if found and box:
        found = (found[0] + box[0], found[1] + box[1], found[2] + box[0], found[3] + box[1])
    return found


def shows_title(menu):
    """Whether the menu's red title is drawn in the top of the frame."""
    return red_bbox(menu, (0, 0, 1600, 400)) is not None


def difference_bbox(a, b, threshold=24):
    """Bounding box of the pixels that differ between two screenshots."""
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > threshold else 0)
    return diff.getbbox()


def images_equal(a, b):
    return ImageChops.difference(a, b).getbbox() is None


def run_cases(cases, argv):
    """Entry point of a test script: `script BINARY SOURCE_DIR CASE [OPTIONS...]`."""
    if len(argv) < 4 or argv[3] not in cases:
        print(f"usage: {argv[0]} BINARY SOURCE_DIR CASE [...]; cases: {', '.join(cases)}",
              file=sys.stderr)
        return 2
    binary, source_dir, name = argv[1], argv[2], argv[3]
    try:
        cases[name](binary, source_dir, *argv[4:])
    except TestFailure as failure:
        print(f"FAILED {name}: {failure}", file=sys.stderr)
        return 1
    print(f"passed {name}")
    return 0
