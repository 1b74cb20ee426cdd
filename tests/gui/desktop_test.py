#!/usr/bin/env python3
"""The native program in a real X session.

Each test starts its own Xvfb on a free display number, runs the program
there, drives it with real key and mouse events through xdotool, and reads
back what the screen shows: window names and geometry (xwininfo) and pixels
(ImageMagick's import). Every wait is a wait for a condition, with a
deadline. Whatever a test started is stopped when it ends, also on failure.

The list's names are read back without any text recognition: each name is
first seen as the list shows it, and later checks compare the rows' pictures
(which pixels differ from the row's background) with those first sightings.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import window_hints

PROGRAM = None
METRICS = None
SCREEN_W, SCREEN_H = 640, 480

# The templates, in dialog units (the resource script).
MAIN_DIALOG = (54, 51, 194, 155)
ABOUT_DIALOG = (80, 71, 141, 73)
EDIT = (10, 23, 88, 12)
ADD = (103, 22, 76, 14)
LIST = (11, 60, 86, 83)
SORT = (104, 127, 76, 14)

GREY = (192, 192, 192)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def mul_div(a, b, c):
    """The platform's MulDiv for positive numbers: a * b / c, rounded."""
    return (a * b + c // 2) // c


def wait_for(condition, what, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def read_line(fd):
    """The first line written to a pipe (a display number, a bus address)."""
    data = b""
    with os.fdopen(fd, "rb") as pipe:
        while not data.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            data += chunk
    return data.decode().strip()


class Desktop:
    """An Xvfb of our own, on the first free display number, whose screen
    has the platform's logical 96 dots per inch unless told otherwise."""

    def __init__(self, width=SCREEN_W, height=SCREEN_H, dpi=96):
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (width, height), "-dpi", str(dpi), "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = read_line(read_end)
        if not number:
            self.server.kill()
            self.server.wait()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)

    def run(self, *args, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def stop(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    # Windows

    def windows(self, name):
        """The ids of the shown windows whose name is exactly name."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name",
                       "^" + re.escape(name) + "$", check=False)
        return [int(w) for w in out.split()]

    def window(self, name):
        return wait_for(lambda: self.windows(name), "window " + name)[0]

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.run("xwininfo", "-id", str(window))
        field = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", str(window))

    # Input

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "30", text)

    def click(self, x, y, repeat=1):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y))
        self.run("xdotool", "click", "--repeat", str(repeat), "--delay", "60", "1")

    def send_close(self, window):
        """What a window manager does when the user clicks the close box."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]

        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise AssertionError("cannot open " + self.display)
        try:
            event = ClientMessage()
            event.type = 33  # ClientMessage
            event.window = window
            event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    # The screen

    def screenshot(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                              env=self.env, capture_output=True, timeout=30, check=True).stdout
        return Screen(data, self.width, self.height)


class Screen:
    def __init__(self, data, width, height):
        if len(data) != width * height * 3:
            raise AssertionError("unexpected screenshot size %d" % len(data))
        self.data, self.width, self.height = data, width, height

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def ink(self, rect):
        """Which pixels of a rectangle differ from its top-left pixel: the
        shape of what is written there, whatever the colours."""
        x, y, w, h = rect
        background = self.pixel(x, y)
        return tuple(self.pixel(x + i, y + j) != background for j in range(h) for i in range(w))


class Program:
    """The native program in a desktop, with the geometry that its dialog
    font gives the templates."""

    def __init__(self, desktop, **popen):
        self.desktop = desktop
        metrics = desktop.run(METRICS)
        values = dict(item.split("=", 1) for item in re.findall(r"(\w+=[^ \n]+)", metrics))
        self.cx, self.cy = int(values["cx"]), int(values["cy"])
        others = set(desktop.windows("Ranquil!"))
        popen.setdefault("env", desktop.env)
        self.process = subprocess.Popen([PROGRAM], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, **popen)
        try:
            self.main = wait_for(
                lambda: [w for w in desktop.windows("Ranquil!") if w not in others],
                "the main window")[0]
        except AssertionError:
            running = self.process.poll() is None
            self.stop()
            raise AssertionError("no main window; the program %s; its errors: %r" % (
                "was still running" if running else
                "had ended with exit code %s" % self.process.returncode, self.errors))
        x, y, w, h = desktop.geometry(self.main)
        # The client area lies below the menu bar, at the bottom of the window.
        self.client = (x, y + h - self.px_y(MAIN_DIALOG[3]))
        desktop.focus(self.main)

    def px_x(self, units):
        return mul_div(units, self.cx, 4)

    def px_y(self, units):
        return mul_div(units, self.cy, 8)

    def rect(self, template):
        """A control's rectangle on the screen."""
        x, y, w, h = template
        return (self.client[0] + self.px_x(x), self.client[1] + self.px_y(y),
                self.px_x(w), self.px_y(h))

    def centre(self, template):
        x, y, w, h = self.rect(template)
        return x + w // 2, y + h // 2

    def row(self, index):
        """The inside of list row index (within the list's two-pixel border,
        and within the row's own focus frame)."""
        x, y, w, _ = self.rect(LIST)
        top = y + 2 + index * self.cy
        return (x + 3, top + 1, w - 6, self.cy - 2)

    def exit_code(self, timeout=10):
        try:
            self.errors = self.process.communicate(timeout=timeout)[1]
            return self.process.returncode
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        if self.process.stderr and not self.process.stderr.closed:
            self.errors = self.process.communicate()[1]


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)

    def start(self):
        program = Program(self.desktop)
        self.addCleanup(program.stop)
        return program

    def add_name(self, program, name):
        self.desktop.type(name)
        self.desktop.key("Return")

    def wait_for_screen(self, condition, what):
        """The first screenshot on which the condition holds."""
        def attempt():
            screen = self.desktop.screenshot()
            return screen if condition(screen) else None
        return wait_for(attempt, what)

    def test_without_a_display_says_so_and_exits_1(self):
        # The display just started is reachable; the one above it is not.
        unreachable = ":" + str(int(self.desktop.display[1:]) + 1000)
        for display, named in ((None, "DISPLAY"), (unreachable, unreachable)):
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            if display:
                env["DISPLAY"] = display
            result = subprocess.run([PROGRAM], env=env, capture_output=True, text=True,
                                    timeout=30)
            self.assertEqual(result.returncode, 1, display)
            lines = result.stderr.splitlines()
            self.assertEqual(len(lines), 1, result.stderr)
            self.assertIn(named, lines[0])

    def test_without_a_font_says_so_in_one_line_and_exits_1(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        config = os.path.join(folder, "fonts.conf")
        with open(config, "w") as f:  # fontconfig with no font folder at all
            f.write('<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n'
                    % folder)
        result = subprocess.run([PROGRAM], env=dict(self.desktop.env, FONTCONFIG_FILE=config),
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "ranquil: cannot open a window: no font is installed "
                         "(fontconfig finds none)\n")

    def test_with_its_standard_descriptors_closed_it_ends_as_ever(self):
        # Standard output and error closed (>&- 2>&-), the trace on: the trace
        # goes nowhere, never into the program's own connections, and Yes to
        # the quit question ends it.
        d = self.desktop
        process = subprocess.Popen(["sh", "-c", 'exec "$0" --trace >&- 2>&-', PROGRAM],
                                   env=d.env, stdin=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        main = d.window("Ranquil!")
        d.focus(main)
        d.type("a")
        d.key("Return", "Escape")
        d.window("Confirm")
        d.key("Return")
        self.assertEqual(process.wait(timeout=10), 1)

    def test_display_lost_ends_with_one_line_and_exit_1(self):
        program = self.start()
        self.desktop.stop()
        self.assertEqual(program.exit_code(), 1)
        lines = program.errors.splitlines()
        self.assertEqual(len(lines), 1, program.errors)
        self.assertIn(self.desktop.display, lines[0])

    def test_window_geometry_and_look(self):
        program = self.start()
        d = self.desktop
        x, y, w, h = d.geometry(program.main)
        self.assertEqual(w, program.px_x(MAIN_DIALOG[2]))
        menu_bar = h - program.px_y(MAIN_DIALOG[3])
        self.assertTrue(program.cy <= menu_bar <= 3 * program.cy, menu_bar)
        # The template's place on the screen is that of the client area.
        self.assertEqual(program.client,
                         (program.px_x(MAIN_DIALOG[0]), program.px_y(MAIN_DIALOG[1])))

        cx, cy = program.client
        screen = self.wait_for_screen(lambda s: s.pixel(cx + 2, cy + 2) == GREY,
                                      "the dialog's grey background")
        ex, ey, ew, eh = program.rect(EDIT)
        for px, py in ((ex + ew * 3 // 4, ey + eh // 2), (ex + ew - 4, ey + 4)):
            self.assertEqual(screen.pixel(px, py), WHITE, "inside the edit box")
        ax, ay, aw, ah = program.rect(ADD)
        for px, py in ((ax + aw // 2, ay), (ax, ay + ah // 2), (ax + aw // 2, ay + ah - 1),
                       (ax + aw - 1, ay + ah // 2)):
            self.assertEqual(screen.pixel(px, py), BLACK, "the default button's frame")
        self.assertNotEqual(screen.pixel(ax + aw // 2, ay - 1), BLACK, "outside the frame")

        # The About box opens at its place from the main dialog's client area,
        # takes the keyboard, and Escape closes it without a question.
        d.key("alt+m")
        d.key("a")
        about = d.window("About this program")
        ax, ay, aw, ah = d.geometry(about)
        self.assertEqual((ax, ay + ah - program.px_y(ABOUT_DIALOG[3])),
                         (cx + program.px_x(ABOUT_DIALOG[0]), cy + program.px_y(ABOUT_DIALOG[1])))
        self.assertEqual(aw, program.px_x(ABOUT_DIALOG[2]))
        # Meanwhile the main dialog takes no input: a click on its menu opens nothing.
        d.click(x + program.cx * 2, y + (h - program.px_y(MAIN_DIALOG[3])) // 2)
        d.key("Escape")
        wait_for(lambda: not d.windows("About this program"), "the About box to close")
        self.assertEqual(d.windows("Confirm"), [])
        # Once the edit box shows what is typed next, every earlier repaint is done.
        ex, ey, ew, eh = program.rect(EDIT)
        inside = (ex + 3, ey + 3, ew - 6, eh - 6)
        empty = d.screenshot().ink(inside)
        d.type("z")
        screen = self.wait_for_screen(lambda s: s.ink(inside) != empty, "the z typed")
        self.assertEqual(screen.pixel(cx + 3, cy + 3), GREY, "no menu opened under the About box")
        d.key("BackSpace")

        # Moved, the main dialog takes its About box along.
        d.run("xdotool", "windowmove", "--sync", str(program.main), str(x + 40), str(y + 30))
        wait_for(lambda: d.geometry(program.main)[:2] == (x + 40, y + 30), "the move")
        d.focus(program.main)
        d.key("alt+m")
        d.key("a")
        moved = d.geometry(d.window("About this program"))
        self.assertEqual(moved[:2], (ax + 40, ay + 30))
        d.key("Escape")
        wait_for(lambda: not d.windows("About this program"), "the About box to close")

        # The menu's Quit ends the program at once.
        d.key("alt+m")
        d.key("q")
        self.assertEqual(program.exit_code(), 1)

    def test_add_sort_delete_and_quit(self):
        program = self.start()
        d = self.desktop
        names = ["Delta", "alpha", "Charlie"]
        for name in names:
            self.add_name(program, name)
        screen = self.wait_for_screen(
            lambda s: all(any(s.ink(program.row(i))) for i in range(3)), "three names")
        seen = {name: screen.ink(program.row(i)) for i, name in enumerate(names)}
        self.assertEqual(len(set(seen.values())), 3, "three different names")
        self.assertFalse(any(screen.ink(program.row(3))), "nothing after the last name")

        def rows_show(*expected):
            def condition(s):
                shown = [s.ink(program.row(i)) for i in range(len(expected) + 1)]
                return (shown[:-1] == [seen[name] for name in expected] and
                        not any(shown[-1]))
            return condition

        # Ascending, without regard to case: the default options.
        d.click(*program.centre(SORT))
        self.wait_for_screen(rows_show("alpha", "Charlie", "Delta"), "the sorted list")

        # A double-click on Charlie asks; Enter answers Yes, the default.
        x, y, w, _ = program.rect(LIST)
        d.click(x + w // 3, program.row(1)[1] + program.cy // 2, repeat=2)
        d.window("Confirm")
        d.key("Return")
        wait_for(lambda: not d.windows("Confirm"), "the question to close")
        self.wait_for_screen(rows_show("alpha", "Delta"), "the list without Charlie")

        # Escape asks whether to quit; No keeps the dialog, Enter (Yes) ends it.
        d.key("Escape")
        d.window("Confirm")
        d.key("n")
        wait_for(lambda: not d.windows("Confirm"), "the question to close")
        self.assertIsNone(program.process.poll())
        d.key("Escape")
        d.window("Confirm")
        d.key("Return")
        self.assertEqual(program.exit_code(), 1)

    def test_wheel_scrolls_the_list_under_the_pointer(self):
        program = self.start()
        d = self.desktop
        # Thirteen names in the list's ten rows: the top can go three down.
        names = ["n%02d" % i for i in range(13)]
        for name in names:
            self.add_name(program, name)
        screen = self.wait_for_screen(lambda s: any(s.ink(program.row(9))), "ten rows of names")
        first, fourth = screen.ink(program.row(0)), screen.ink(program.row(3))
        self.assertNotEqual(first, fourth)

        # The edit box keeps the focus; the wheel turns the list under the pointer.
        d.run("xdotool", "mousemove", "--sync", *map(str, program.centre(LIST)))
        d.run("xdotool", "click", "5")
        self.wait_for_screen(lambda s: s.ink(program.row(0)) == fourth, "three lines down")
        d.run("xdotool", "click", "5")  # no further than the last name
        d.run("xdotool", "click", "4")
        self.wait_for_screen(lambda s: s.ink(program.row(0)) == first, "back at the top")

    def test_clipboard_between_programs_and_within_one(self):
        d = self.desktop
        name = "Zo\u00eb & Co"  # a letter beyond ASCII, which the program holds in 1252
        first = self.start()
        d.type(name)
        d.key("shift+Home", "ctrl+c")

        # A second program, on top of the first, pastes what the first copied.
        second = self.start()
        d.key("ctrl+v", "Return")
        self.add_name(second, name)
        # Within one program: copy, take the text away, paste it back.
        d.type("xyz")
        d.key("shift+Home", "ctrl+c", "BackSpace", "ctrl+v", "Return")
        self.add_name(second, "xyz")

        screen = self.wait_for_screen(
            lambda s: all(any(s.ink(second.row(i))) for i in range(4)), "four names")
        same = lambda a, b: screen.ink(second.row(a)) == screen.ink(second.row(b))
        self.assertTrue(same(0, 1), "the name pasted from the first program")
        self.assertTrue(same(2, 3), "the name pasted within the second program")
        self.assertFalse(same(0, 2), "two different names")
        self.assertIsNone(first.process.poll())

    def test_the_window_manager_is_told_what_each_window_is(self):
        d = self.desktop
        watch = window_hints.RootWatch(d.display)
        self.addCleanup(watch.close)
        launch = 'ranquil-7 "test"'
        program = Program(d, env=dict(d.env, DESKTOP_STARTUP_ID=launch))
        self.addCleanup(program.stop)
        # The main window: the icon at every size it is drawn at, the ping
        # (answered), and the launch it ends.
        self.assertEqual(window_hints.icon_sides(d.env, program.main),
                         [(s, s) for s in (16, 24, 32, 48, 64, 128, 256)])
        main = window_hints.properties(d.env, program.main, "WM_PROTOCOLS", "_NET_STARTUP_ID",
                                       "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE")
        self.assertIn("_NET_WM_PING", main["WM_PROTOCOLS"])
        self.assertEqual(main["_NET_STARTUP_ID"], '"ranquil-7 \\"test\\""')
        self.assertNotIn("_NET_WM_STATE", main)
        self.assertTrue(watch.ping(program.main))
        watch.wait_for(lambda: watch.launch_messages(), "the launch's end")
        self.assertEqual(watch.launch_messages(), ['remove: ID="ranquil-7 \\"test\\""'])
        # The About box and the question: modal dialogs of the main window.
        d.key("alt+m")
        d.key("a")
        for name, leave in (("About this program", "Escape"), ("Confirm", "n")):
            with self.subTest(window=name):
                box = d.window(name)
                hints = window_hints.properties(d.env, box, "_NET_WM_WINDOW_TYPE",
                                                "_NET_WM_STATE", "WM_TRANSIENT_FOR",
                                                "WM_PROTOCOLS")
                self.assertEqual(hints["_NET_WM_WINDOW_TYPE"], "_NET_WM_WINDOW_TYPE_DIALOG")
                self.assertEqual(hints["_NET_WM_STATE"], "_NET_WM_STATE_MODAL")
                self.assertEqual(int(hints["WM_TRANSIENT_FOR"].split()[-1], 16), program.main)
                self.assertIn("_NET_WM_PING", hints["WM_PROTOCOLS"])
                self.assertTrue(watch.ping(box))
                d.key(leave)
                wait_for(lambda: not d.windows(name), name + " to close")
                if name == "About this program":
                    d.key("Escape")
        self.assertIsNone(program.process.poll())

    def test_close_box_and_alt_f4_ask_first(self):
        program = self.start()
        d = self.desktop
        d.send_close(program.main)
        # The question stands centred on the main dialog's client area.
        qx, qy, qw, qh = d.geometry(d.window("Confirm"))
        cx, cy = program.client
        cw, ch = program.px_x(MAIN_DIALOG[2]), program.px_y(MAIN_DIALOG[3])
        self.assertLessEqual(abs((qx + qw // 2) - (cx + cw // 2)), 1)
        self.assertLessEqual(abs((qy + qh // 2) - (cy + ch // 2)), 1)
        d.key("n")
        wait_for(lambda: not d.windows("Confirm"), "the question to close")
        self.assertIsNone(program.process.poll())
        d.key("alt+F4")
        d.window("Confirm")
        d.key("Return")
        self.assertEqual(program.exit_code(), 1)


def main():
    global PROGRAM, METRICS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--metrics", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM, METRICS = os.path.abspath(args.program), os.path.abspath(args.metrics)
    for tool in ("Xvfb", "xdotool", "xwininfo", "import"):
        if not shutil.which(tool):
            sys.exit("missing tool: " + tool)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
