#!/usr/bin/env python3
"""The desktop program beside other programs on the same display.

A clipboard of a megabyte and more (handed over incrementally, xclip), a
clipboard owner that never answers or answers slowly (clipboard_owner), a
window destroyed by another client (xdotool windowclose), and a program
busy for longer than a moment: the names are never lost, the other
program is never left waiting, the windows stay painted and show the busy
cursor, and input typed meanwhile is handled in order afterwards.

Each test starts its own X server (desktop_test.Desktop) and stops all that
it started.
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import desktop_test
from desktop_test import EDIT, LIST, MAIN_DIALOG, Desktop, Program, wait_for

CLIPBOARD_OWNER = None


class XClient:
    """A connection of the test's own: the pointer's cursor (XFixes) and a
    window of another program passing over ours."""

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                    ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p)]

    def __init__(self, display):
        self.x11 = x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xfixes = xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        for name in ("XMapRaised", "XUnmapWindow", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(self.CursorImage)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.display = x11.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError("cannot open " + display)
        major, minor = ctypes.c_int(5), ctypes.c_int(0)
        xfixes.XFixesQueryVersion(self.display, ctypes.byref(major), ctypes.byref(minor))

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def cursor(self):
        """What the pointer shows now: the cursor's serial and shape."""
        image = self.xfixes.XFixesGetCursorImage(self.display)
        c = image.contents
        shape = (c.cursor_serial, c.width, c.height, c.xhot, c.yhot)
        self.x11.XFree(image)
        return shape

    def pass_over(self, rect):
        """A window of another program covers rect and goes away again."""
        x, y, w, h = rect
        window = self.x11.XCreateSimpleWindow(self.display, self.x11.XDefaultRootWindow(
            self.display), x, y, w, h, 0, 0, 0xFF00FF)
        self.x11.XMapRaised(self.display, window)
        self.x11.XSync(self.display, 0)
        self.x11.XDestroyWindow(self.display, window)
        self.x11.XSync(self.display, 0)


class Owner:
    """clipboard_owner, with its lines read as they come."""

    def __init__(self, desktop, *args):
        self.process = subprocess.Popen([CLIPBOARD_OWNER] + list(args), env=desktop.env,
                                        stdout=subprocess.PIPE, text=True)
        self.lines = []
        self.expect("owned")

    def expect(self, line):
        got = self.process.stdout.readline().strip()
        if got != line:
            raise AssertionError("clipboard_owner said %r, not %r" % (got, line))
        self.lines.append(got)

    def stop(self):
        self.process.kill()
        self.process.communicate()


class OthersTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.client = XClient(self.desktop.display)
        self.addCleanup(self.client.close)

    def start(self):
        program = Program(self.desktop)
        self.addCleanup(program.stop)
        return program

    def owner(self, *args):
        owner = Owner(self.desktop, *args)
        self.addCleanup(owner.stop)
        return owner

    def wait_for_screen(self, condition, what):
        def attempt():
            screen = self.desktop.screenshot()
            return screen if condition(screen) else None
        return wait_for(attempt, what)

    def rows_with_ink(self, program, count):
        return self.wait_for_screen(
            lambda s: all(any(s.ink(program.row(i))) for i in range(count)),
            "%d names in the list" % count)

    def window_rect(self, program):
        x, y = program.client
        return (x, y, program.px_x(MAIN_DIALOG[2]), program.px_y(MAIN_DIALOG[3]))

    def test_a_clipboard_of_a_megabyte_pastes_and_stays_its_owners(self):
        # Over a megabyte, xclip hands it over incrementally, piece by piece.
        text = ("Ranquil " * 140000)[:1100000]
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "big.txt")
        with open(path, "w") as f:
            f.write(text)
        program = self.start()
        d = self.desktop
        xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t",
                                  "UTF8_STRING", "-i", path], env=d.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xclip.kill(), xclip.wait()))
        wait_for(lambda: d.run("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS",
                               check=False), "xclip to own the clipboard")
        d.focus(program.main)
        d.key("ctrl+v", "Return")
        self.rows_with_ink(program, 1)
        # The transfer was taken to its end: xclip still hands the whole text
        # to the next program that asks.
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=d.env,
                             capture_output=True, text=True, timeout=30).stdout
        self.assertEqual(len(out), len(text))
        self.assertEqual(out, text)

    def test_an_owner_that_never_answers_is_waited_for_once(self):
        program = self.start()
        d = self.desktop
        owner = self.owner("silent")
        d.focus(program.main)
        # Three pastes at once: the first waits for the owner, in vain; the
        # two typed meanwhile do not wait for it again.
        d.key("ctrl+v", "ctrl+v", "ctrl+v")
        owner.expect("request")
        x, y, w, h = program.rect(EDIT)
        inside = (x + 3, y + 3, w - 6, h - 6)
        empty = d.screenshot().ink(inside)
        d.type("z")
        self.wait_for_screen(lambda s: s.ink(inside) != empty, "the z typed after the pastes")
        self.assertEqual(self.pending_requests(owner), 0)
        # Once the program was idle, a paste asks the owner again.
        d.key("ctrl+v")
        owner.expect("request")
        self.assertIsNone(program.process.poll())

    def pending_requests(self, owner):
        """How many more requests the owner has printed (without waiting)."""
        import select
        count = 0
        while select.select([owner.process.stdout], [], [], 0.3)[0]:
            line = owner.process.stdout.readline().strip()
            if not line:
                break
            count += line == "request"
        return count

    def test_a_busy_program_stays_painted_shows_it_and_then_takes_the_input(self):
        program = self.start()
        d = self.desktop
        # A paste handed over one letter every 400 ms keeps the program busy
        # for about five seconds: time enough for the checks below on a
        # loaded machine, where a screenshot alone can take a second.
        owner = self.owner("slow", "PastedSlowly", "1", "400")
        d.run("xdotool", "mousemove", "--sync", *map(str, program.centre(LIST)))
        idle = self.client.cursor()
        rect = self.window_rect(program)
        before = d.screenshot()
        d.focus(program.main)
        d.key("ctrl+v")
        wait_for(lambda: self.client.cursor() != idle, "the busy cursor", timeout=3)
        # Another window passes over ours: ours is painted again at once.
        self.client.pass_over(rect)
        x, y, w, h = rect
        pixels = lambda s: [s.pixel(x + i, y + j) for j in range(0, h, 2) for i in range(0, w, 2)]
        wanted = pixels(before)
        self.wait_for_screen(lambda s: pixels(s) == wanted, "the window painted again")
        self.assertNotEqual(self.client.cursor(), idle, "painted while the program was busy")
        # Typed while the program is busy: handled after the paste, in order.
        d.type("Delta")
        d.key("Return")
        owner.expect("sent")
        wait_for(lambda: self.client.cursor() == idle, "the cursor of an idle program")
        d.type("PastedSlowlyDelta")
        d.key("Return")
        screen = self.rows_with_ink(program, 2)
        self.assertEqual(screen.ink(program.row(0)), screen.ink(program.row(1)))

    def test_a_window_destroyed_by_another_program_is_made_again(self):
        program = self.start()
        d = self.desktop
        for name in ("Delta", "alpha"):
            d.type(name)
            d.key("Return")
        screen = self.rows_with_ink(program, 2)
        names = [screen.ink(program.row(i)) for i in range(2)]
        place = d.geometry(program.main)
        d.run("xdotool", "windowclose", str(program.main))
        again = wait_for(lambda: [w for w in d.windows("Ranquil!") if w != program.main],
                         "the main window made again")[0]
        self.assertEqual(d.geometry(again), place)
        screen = self.rows_with_ink(program, 2)
        self.assertEqual([screen.ink(program.row(i)) for i in range(2)], names)
        self.assertEqual(d.windows("Confirm"), [], "no question asked")
        # It goes on as before: the keyboard reaches the edit box, and quitting asks.
        d.type("Charlie")
        d.key("Return")
        self.rows_with_ink(program, 3)
        d.key("Escape")
        d.window("Confirm")
        d.key("Return")
        self.assertEqual(program.exit_code(), 1)
        self.assertEqual(program.errors, "")

    def test_a_window_resized_by_another_program_takes_its_size_again(self):
        program = self.start()
        d = self.desktop
        place = d.geometry(program.main)
        x, y, w, h = self.window_rect(program)
        # There is no window manager to refuse it: the X window is resized,
        # smaller and larger, and each time takes back its own size, painted.
        for size in ((50, 50), (600, 450)):
            with self.subTest(size=size):
                d.run("xdotool", "windowsize", str(program.main), *map(str, size))
                wait_for(lambda: d.geometry(program.main) == place, "the window's own size")
                corner = (x + w - 3, y + h - 3)  # the dialog's grey, inside its edge
                self.wait_for_screen(lambda s: s.pixel(*corner) == desktop_test.GREY,
                                     "the window painted at its own size")
        self.assertIsNone(program.process.poll())

    def paste_leaves_the_selection(self, program, paste_keys):
        """Types G, selects it, pastes: the edit box still holds G, as a second
        G typed and added shows."""
        d = self.desktop
        d.focus(program.main)
        d.type("G")
        d.key("Tab", "alt+e", *paste_keys, "Return")
        d.type("G")
        d.key("Return")
        screen = self.rows_with_ink(program, 2)
        self.assertTrue(screen.ink(program.row(0)) == screen.ink(program.row(1)),
                        "the selection was not left as it was")

    def test_a_paste_with_nothing_on_the_clipboard_leaves_the_selection(self):
        program = self.start()
        self.paste_leaves_the_selection(program, ["shift+Insert"])

    def test_a_clipboard_that_answers_with_a_picture_pastes_nothing(self):
        program = self.start()
        d = self.desktop
        # Asked for text, this owner hands over its PNG bytes all the same.
        xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t",
                                  "image/png", "-i"], env=d.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xclip.kill(), xclip.wait()))
        xclip.stdin.write(b"\x89PNG\r\n\x1a\n")
        xclip.stdin.close()
        wait_for(lambda: d.run("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS",
                               check=False), "xclip to own the clipboard")
        self.paste_leaves_the_selection(program, ["ctrl+v"])


def main():
    global CLIPBOARD_OWNER
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--metrics", required=True)
    parser.add_argument("--clipboard-owner", required=True)
    args, rest = parser.parse_known_args()
    desktop_test.PROGRAM = os.path.abspath(args.program)
    desktop_test.METRICS = os.path.abspath(args.metrics)
    CLIPBOARD_OWNER = os.path.abspath(args.clipboard_owner)
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "xclip"):
        if not shutil.which(tool):
            sys.exit("missing tool: " + tool)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
