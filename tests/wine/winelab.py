"""A private place to run Windows programs under Wine: an X server of its own
and a Wine prefix of its own, and nothing left behind.

The shared prefix (build/wineprefix by default) is made once, under a lock,
by `ensure_prefix`. Each session then works in a clone of it: hard links to
the shared files, real copies of the registry, so that every session has its
own Wine server and sessions can run side by side without seeing each
other's windows or clipboard.
"""

import ctypes
import ctypes.util
import fcntl
import os
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

READY_MARK = "ranquil-prefix-ready"
# What a prefix is made with; a prefix made otherwise is made again.
SETTINGS = [
    # There is no window manager on the private X server: Wine draws the
    # windows' frames, captions and close boxes itself, where they can be
    # clicked, and waits for no manager to take a closed window away.
    ["reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Decorated", "/d", "N", "/f"],
    ["reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"],
]
SCREEN = "1024x768x24"

# The classic look, for comparing pixels with the native window: the
# classic colour scheme, menus drawn in 3-D rather than flat, a caret that
# does not blink (so that a picture catches it), and Wine's own bitmap fonts
# in the prefix's Fonts folder, so that "MS Sans Serif" is the bitmap font of
# 6 x 13 base units rather than a stand-in.
CLASSIC_COLOURS = [
    ("ActiveBorder", "212 208 200"), ("ActiveTitle", "10 36 106"),
    ("AppWorkSpace", "128 128 128"), ("Background", "58 110 165"),
    ("ButtonAlternateFace", "181 181 181"), ("ButtonDkShadow", "64 64 64"),
    ("ButtonFace", "212 208 200"), ("ButtonHilight", "255 255 255"),
    ("ButtonLight", "212 208 200"), ("ButtonShadow", "128 128 128"),
    ("ButtonText", "0 0 0"), ("GradientActiveTitle", "166 202 240"),
    ("GradientInactiveTitle", "192 192 192"), ("GrayText", "128 128 128"),
    ("Hilight", "10 36 106"), ("HilightText", "255 255 255"),
    ("HotTrackingColor", "0 0 128"), ("InactiveBorder", "212 208 200"),
    ("InactiveTitle", "128 128 128"), ("InactiveTitleText", "212 208 200"),
    ("InfoText", "0 0 0"), ("InfoWindow", "255 255 225"), ("Menu", "212 208 200"),
    ("MenuBar", "212 208 200"), ("MenuHilight", "10 36 106"), ("MenuText", "0 0 0"),
    ("Scrollbar", "212 208 200"), ("TitleText", "255 255 255"), ("Window", "255 255 255"),
    ("WindowFrame", "0 0 0"), ("WindowText", "0 0 0"),
]
CLASSIC_REG = "\r\n".join(
    ["REGEDIT4", "", "[HKEY_CURRENT_USER\\Control Panel\\Colors]"]
    + ['"%s"="%s"' % pair for pair in CLASSIC_COLOURS]
    + ["", "[HKEY_CURRENT_USER\\Control Panel\\Desktop]",
       '"UserPreferencesMask"=hex:30,00,00,80,12,00,00,00', '"CursorBlinkRate"="-1"', ""])
WINE_FONTS = "/usr/share/wine/fonts"


class Failure(Exception):
    """Something that this harness needs is missing or broke."""


def default_prefix():
    return os.environ.get("RANQUIL_WINEPREFIX") or os.path.join(ROOT, "build", "wineprefix")


def _die_with_parent():
    """In the child: be killed with the harness, should it be killed without warning."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass
    os.setsid()


def _check_tools():
    for tool in ("wine", "wineserver", "Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            raise Failure(
                "%s is not installed (bash scripts/install-deps.sh installs it)" % tool)


class XServer:
    """Xvfb on a free display, found by the server itself (-displayfd)."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-dpi", "96",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        try:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise Failure("Xvfb did not start")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def keysym_of(char):
    """The X keysym of a character: Latin-1 by its code, the rest by Unicode."""
    code = ord(char)
    return code if 0x20 <= code <= 0xFF else 0x01000000 | code


def case_pair(char):
    """The small and the capital form of a letter, as one key carries them;
    a character without a case pair of single characters is both."""
    small, capital = char.lower(), char.upper()
    if len(small) == 1 and small != char and small.upper() == char:
        return small, char
    if len(capital) == 1 and capital != char and capital.lower() == char:
        return char, capital
    return char, char


def map_characters(display, chars):
    """Puts keysyms for these characters on spare keycodes of the X server.

    xdotool can type a character that no key carries, by mapping a key for
    it for a moment, but Wine reads the key after the mapping is gone and
    loses the character. A key mapped for good, before Wine starts, types
    it like any other. A letter's key carries its small form unshifted and
    its capital shifted, as a real keyboard does: Wine takes the case of a
    letter from the modifiers and the key's keysyms, so that a capital on a
    key of its own would arrive small (see Runner.send_char)."""
    keys = sorted(set(case_pair(c) for c in chars))
    if not keys:
        return
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure("cannot open the X display %s" % display)
    try:
        low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
        spare = [low.value + k for k in range(count)
                 if all(table[k * per.value + i] == 0 for i in range(per.value))]
        x11.XFree(table)
        if len(spare) < len(keys):
            raise Failure("the X server has no spare key for %d characters" % len(keys))
        for keycode, (small, capital) in zip(reversed(spare), keys):
            pair = (ctypes.c_ulong * 2)(keysym_of(small), keysym_of(capital))
            x11.XChangeKeyboardMapping(dpy, keycode, 2, pair, 1)
        x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)


def _wine_env(prefix, display):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        "DISPLAY": display,
        # No offer to install the .NET and HTML runtimes: the program needs
        # neither. No debugger on a crash: the process ends, and the test
        # sees an exit code instead of waiting for a dialog nobody answers.
        "WINEDLLOVERRIDES": "mscoree=;mshtml=;winedbg.exe=d",
        "WINEARCH": "win32",
    })
    env.pop("WAYLAND_DISPLAY", None)
    return env


def _stop_wineserver(env):
    subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30)
    subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=30)


def classic_prefix():
    """The prefix of the classic look, beside the shared one."""
    return default_prefix() + "-classic"


def _recipe(classic):
    return repr(SETTINGS) + (repr(CLASSIC_REG) if classic else "")


def _is_ready(prefix, classic=False):
    try:
        with open(os.path.join(prefix, READY_MARK)) as mark:
            return mark.read() == _recipe(classic)
    except OSError:
        return False


def _add_classic_look(prefix, env):
    """Imports the classic scheme and copies Wine's bitmap fonts into the prefix."""
    fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    bitmaps = [name for name in os.listdir(WINE_FONTS) if name.endswith(".fon")] \
        if os.path.isdir(WINE_FONTS) else []
    if not bitmaps:
        raise Failure("Wine's bitmap fonts are not in %s" % WINE_FONTS)
    for name in bitmaps:
        shutil.copy(os.path.join(WINE_FONTS, name), fonts)
    scheme = os.path.join(prefix, "drive_c", "classic.reg")
    with open(scheme, "w", newline="") as f:
        f.write(CLASSIC_REG)
    return subprocess.run(["wine", "reg", "import", "C:\\classic.reg"], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def ensure_prefix(prefix=None, log=print, classic=False):
    """Makes the shared prefix unless it is there; one maker at a time. A
    classic prefix also has the classic look (CLASSIC_REG and the fonts)."""
    prefix = os.path.abspath(prefix or (classic_prefix() if classic else default_prefix()))
    if _is_ready(prefix, classic):
        return prefix
    _check_tools()
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    with open(prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if _is_ready(prefix, classic):
            return prefix
        log("making the Wine prefix %s" % os.path.relpath(prefix, ROOT))
        started = time.monotonic()
        fresh = prefix + ".new"
        shutil.rmtree(fresh, ignore_errors=True)
        x = XServer()
        env = _wine_env(fresh, x.display)
        try:
            done = subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=180)
            for setting in SETTINGS:
                if done.returncode == 0:
                    done = subprocess.run(["wine"] + setting, env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, timeout=60)
            if classic and done.returncode == 0:
                done = _add_classic_look(fresh, env)
            # The registry is written when the Wine server ends.
            subprocess.run(["wineserver", "-w"], env=env, timeout=60)
        finally:
            _stop_wineserver(env)
            x.stop()
        if done.returncode != 0 or not os.path.exists(os.path.join(fresh, "system.reg")):
            shutil.rmtree(fresh, ignore_errors=True)
            raise Failure("wineboot could not make the Wine prefix")
        with open(os.path.join(fresh, READY_MARK), "w") as mark:
            mark.write(_recipe(classic))
        shutil.rmtree(prefix, ignore_errors=True)
        os.rename(fresh, prefix)
        log("made the Wine prefix in %.1f s" % (time.monotonic() - started))
    return prefix


def _remove_abandoned(runs):
    """Removes the clones of sessions whose harness was killed before it could."""
    for name in os.listdir(runs):
        try:
            pid = int(name.split("-")[1])
            os.kill(pid, 0)
        except (IndexError, ValueError):
            continue
        except ProcessLookupError:
            shutil.rmtree(os.path.join(runs, name), ignore_errors=True)
        except PermissionError:
            pass


class Session:
    """An X server and a clone of the shared prefix; `stop` ends all that was started."""

    def __init__(self, prefix=None, classic=False):
        _check_tools()
        self.base = ensure_prefix(prefix, classic=classic)
        self.x = None
        self.home = None
        self.processes = []
        runs = self.base + ".runs"
        os.makedirs(runs, exist_ok=True)
        _remove_abandoned(runs)
        self.home = tempfile.mkdtemp(prefix="run-%d-" % os.getpid(), dir=runs)
        self.prefix = os.path.join(self.home, "prefix")
        try:
            subprocess.run(["cp", "-al", self.base, self.prefix], check=True)
            for name in os.listdir(self.prefix):
                if name.endswith(".reg") or name.startswith("."):
                    path = os.path.join(self.prefix, name)
                    if os.path.isfile(path):
                        # Wine rewrites these: each clone has its own.
                        data = open(path, "rb").read()
                        os.unlink(path)
                        open(path, "wb").write(data)
            self.x = XServer()
        except BaseException:
            self.stop()
            raise
        self.display = self.x.display
        self.env = _wine_env(self.prefix, self.display)

    def wine(self, args, **kwargs):
        """Starts `wine ARGS` in this session."""
        process = subprocess.Popen(["wine"] + list(args), env=self.env,
                                   preexec_fn=_die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def xdotool(self, *args):
        try:
            done = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("xdotool %s did not finish" % " ".join(map(str, args)))
        if done.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(map(str, args)),
                                                done.stderr.decode(errors="replace").strip()))
        return done.stdout.decode()

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        if self.home and os.path.exists(self.prefix):
            try:
                _stop_wineserver(_wine_env(self.prefix, self.display if self.x else ":0"))
            except (subprocess.TimeoutExpired, OSError):
                pass
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self.x:
            self.x.stop()
            self.x = None
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None


def on_signals_raise():
    """Turns SIGTERM and SIGHUP into an exception, so that `finally` cleans up."""

    def handler(number, frame):
        raise KeyboardInterrupt("signal %d" % number)

    signal.signal(signal.SIGTERM, handler)
    signal.signal(signal.SIGHUP, handler)
