#!/usr/bin/env python3
"""The desktop program as a screen reader sees it, over AT-SPI.

Each case starts its own X server (Xvfb on a free display number), its own
session bus (dbus-daemon) and its own accessibility bus (at-spi-bus-launcher,
which brings up the registry), then the program, and reads and drives the
program through pyatspi, with real X input (xdotool) where a user's keys are
meant. Every wait is for a condition, with a deadline; whatever a case
started is stopped when it ends, also on failure.

    bridge_test.py --program build/native/ranquil [CASE ...]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

PROGRAM = None
LAUNCHER_PLACES = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
import desktop_test  # noqa: E402  (the X server and the waits of the desktop tests)


def wait_for(condition, what, timeout=20.0):
    return desktop_test.wait_for(condition, what, timeout)


class Session:
    """An X server, a session bus and an accessibility bus of our own (or no
    session bus at all: neither an address nor a socket to find one by)."""

    def __init__(self, accessibility=True, session_bus=True):
        self.processes = []
        self.home = tempfile.TemporaryDirectory(prefix="ranquil-a11y-")
        try:
            self._start(accessibility, session_bus)
        except BaseException:
            self.stop()
            raise

    def _spawn(self, args, stderr=subprocess.DEVNULL, **kwargs):
        process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=stderr,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _start(self, accessibility, session_bus):
        self.desktop = desktop_test.Desktop()
        self.display = self.desktop.display
        runtime = os.path.join(self.home.name, "run")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=runtime,
                        HOME=self.home.name, XDG_CONFIG_HOME=os.path.join(self.home.name, "config"),
                        GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="0")
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if not session_bus:
            return

        # The session bus in the session's own home and runtime folder, so
        # that what it starts on demand shares nothing with other sessions.
        read_end, write_end = os.pipe()
        self.session_bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                        "--print-address=%d" % write_end], pass_fds=(write_end,),
                                       env=self.env)
        os.close(write_end)
        address = desktop_test.read_line(read_end)
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if accessibility is None:
            return  # a session bus and no accessibility bus
        launcher = next((p for p in LAUNCHER_PLACES if os.path.exists(p)), None)
        if not launcher:
            raise RuntimeError("at-spi-bus-launcher is not installed (package at-spi2-core)")
        self.launcher = self._spawn([launcher, "--launch-immediately",
                                     "--a11y=%d" % (1 if accessibility else 0)], env=self.env)
        # Asked only once the launcher has its name: a question before that
        # would have the session bus start a second launcher of its own.
        wait_for(lambda: "true" in self.run(
            "dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus",
            check=False), "the accessibility bus's launcher")
        self.a11y_address = wait_for(lambda: self.bus_address(), "the accessibility bus")
        if accessibility:
            # The registry up before the program, as on a desktop after login.
            wait_for(lambda: self.run(
                "dbus-send", "--bus=" + self.a11y_address, "--print-reply",
                "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                "org.freedesktop.DBus.Properties.Get", "string:org.a11y.atspi.Accessible",
                "string:ChildCount", check=False), "the accessibility registry")

    def bus_address(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else ""

    def bus_daemons(self):
        """The accessibility bus's dbus-daemon: the launcher's child."""
        def children():
            found = []
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    with open("/proc/%s/stat" % entry) as stat:
                        fields = stat.read().rsplit(")", 1)
                    name = fields[0].split("(", 1)[1]
                    ppid = int(fields[1].split()[1])
                except (OSError, IndexError, ValueError):
                    continue  # gone meanwhile
                if ppid == self.launcher.pid and name == "dbus-daemon":
                    found.append(int(entry))
            return found
        return wait_for(children, "the accessibility bus's daemon")

    def run(self, *args, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def start_program(self, program=None):
        self.log = open(os.path.join(self.home.name, "program.log"), "w+")
        self.program = self._spawn([program or PROGRAM], env=self.env, stderr=self.log)
        wait_for(lambda: self.run("xdotool", "search", "--onlyvisible", "--name", "^Ranquil!$",
                                  check=False).split(), "the main window")
        return self.program

    def said(self):
        """What the program wrote on standard error so far."""
        self.log.seek(0)
        return self.log.read()

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "40", text)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        if getattr(self, "desktop", None):
            self.desktop.stop()
        log = getattr(self, "log", None)
        if log:
            log.seek(0)
            said = log.read()
            if said:
                sys.stderr.write("the program said:\n" + said)
            log.close()
        self.home.cleanup()


# The libraries of the bridge's running part, which come with its module.
BRIDGE_LIBRARIES = ("libatk-1.0.so", "libatk-bridge-2.0.so", "libatspi.so", "libglib-2.0.so",
                    "libgobject-2.0.so", "ranquil-atk.so")
# Those of the session-bus watch, which come with its own module.
WATCH_LIBRARIES = ("libdbus-1.so", "ranquil-a11y-watch.so")


def mapped(pid):
    """The files that the process has mapped: its program and its libraries."""
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}


def bridge_libraries(pid, libraries=BRIDGE_LIBRARIES):
    return sorted(name for name in map(os.path.basename, mapped(pid))
                  if name.startswith(libraries))


def beside_program(name):
    return os.path.join(os.path.dirname(os.path.realpath(PROGRAM)), name)


class Reader:
    """pyatspi in this process, on the session's buses."""

    def __init__(self, session):
        os.environ.update(session.env)
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        import pyatspi
        self.Atspi, self.GLib, self.pyatspi = Atspi, GLib, pyatspi
        self.events = []
        self.listener = lambda event: self.events.append(
            (event.type, self.describe(event.source), event.detail1, event.any_data))
        for kind in ("object:state-changed", "object:text-changed", "object:children-changed",
                     "object:text-caret-moved", "window:create", "window:activate",
                     "window:destroy", "object:selection-changed"):
            pyatspi.Registry.registerEventListener(self.listener, kind)

    def close(self):
        self.pyatspi.Registry.deregisterEventListener(self.listener)

    def pump(self, seconds=0.0):
        context = self.GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.pending():
                context.iteration(False)
            if time.monotonic() >= deadline:
                return
            time.sleep(0.02)

    def until(self, condition, what, timeout=20.0):
        def check():
            self.pump()
            return condition()
        return wait_for(check, what, timeout)

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "Ranquil!":
                return child
        return None

    def describe(self, node):
        try:
            return "%s %s" % (node.getRoleName(), node.name)
        except Exception:
            return "gone"

    def windows(self):
        app = self.app()
        return [app.getChildAtIndex(i) for i in range(app.childCount)] if app else []

    def window(self, name):
        try:
            return self.until(lambda: next((w for w in self.windows() if w.name == name), None),
                              "the window " + name)
        except AssertionError:
            desktop = self.pyatspi.Registry.getDesktop(0)
            apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
            raise AssertionError("no window %r; applications: %s, windows: %s" % (
                name, [a.name if a else None for a in apps],
                [self.describe(w) for w in self.windows()]))

    def find(self, root, role, name):
        found = self.pyatspi.findDescendant(
            root, lambda n: n.getRoleName() == role and name in (None, n.name))
        if found is None:
            raise AssertionError("no %s %r under %s" % (role, name, root.name))
        return found

    def states(self, node):
        names = {
            self.pyatspi.STATE_ENABLED: "enabled", self.pyatspi.STATE_SENSITIVE: "sensitive",
            self.pyatspi.STATE_FOCUSABLE: "focusable", self.pyatspi.STATE_FOCUSED: "focused",
            self.pyatspi.STATE_CHECKED: "checked", self.pyatspi.STATE_IS_DEFAULT: "default",
            self.pyatspi.STATE_EDITABLE: "editable", self.pyatspi.STATE_SELECTED: "selected",
            self.pyatspi.STATE_ACTIVE: "active", self.pyatspi.STATE_SINGLE_LINE: "single line",
            self.pyatspi.STATE_SHOWING: "showing", self.pyatspi.STATE_MODAL: "modal",
        }
        state_set = node.getState()
        return {name for state, name in names.items() if state_set.contains(state)}

    def key_binding(self, node):
        try:
            action = node.queryAction()
        except NotImplementedError:
            return ""
        return action.getKeyBinding(0) or ""  # also where there is no action (the edit box)

    def lines(self, window):
        """The tree, one line a node: role, name, key binding; list items left out."""
        out = []

        def walk(node):
            line = '%s "%s"' % (node.getRoleName(), node.name)
            keys = self.key_binding(node)
            if keys:
                line += " " + keys
            if node.getRoleName() != "list item":
                out.append(line)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i))
        walk(window)
        return out

    def act(self, node, name):
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == name:
                return action.doAction(i)
        raise AssertionError("%s has no action %s" % (self.describe(node), name))

    def seen(self, prefix):
        return [e for e in self.events if e[0].startswith(prefix)]


class BridgeCase(unittest.TestCase):
    accessibility = True

    def setUp(self):
        self.session = Session(self.accessibility)
        self.addCleanup(self.session.stop)
        self.program = self.session.start_program()
        self.reader = Reader(self.session)
        self.addCleanup(self.reader.close)

    def main_window(self):
        return self.reader.window("Ranquil!")

    def names(self):
        lst = self.reader.find(self.main_window(), "list", None)
        return [lst.getChildAtIndex(i).name for i in range(lst.childCount)]


MAIN_TREE = [
    'frame "Ranquil!"',
    'menu bar ""',
    'menu "Menu" <Alt>m',
    'menu item "About..." a;<Alt>m:a;',
    'separator ""',
    'menu item "Quit" q;<Alt>m:q;<Alt>F4',
    'grouping "Enter a new name:"',
    'entry "Enter a new name:" <Alt>e',
    'push button "Add Name to List" <Alt>l',
    'grouping "Sorter"',
    'list "Sorter, empty" <Alt>s',
    'grouping "Sort order"',
    'radio button "ascending" <Alt>a',
    'radio button "descending" <Alt>d',
    'grouping "Options"',
    'check box "case insensitive" <Alt>c',
    'push button "Sort List" <Alt>s',
]


class Tree(BridgeCase):
    def test_every_window(self):
        r = self.reader
        main = self.main_window()
        self.assertEqual(r.lines(main), MAIN_TREE)
        entry = r.find(main, "entry", "Enter a new name:")
        self.assertEqual(r.states(entry) & {"focused", "editable", "single line", "enabled"},
                         {"focused", "editable", "single line", "enabled"})
        add = r.find(main, "push button", "Add Name to List")
        self.assertEqual(r.states(add) & {"enabled", "sensitive", "default"}, {"default"})
        self.assertEqual(r.states(r.find(main, "radio button", "ascending")) & {"checked"},
                         {"checked"})
        self.assertEqual(r.states(main) & {"active", "enabled"}, {"active", "enabled"})
        relations = entry.getRelationSet()
        labelled = [rel.getTarget(0).name for rel in relations
                    if rel.getRelationType() == r.pyatspi.RELATION_LABELLED_BY]
        self.assertEqual(labelled, ["Enter a new name:"])
        self.assertEqual(entry.queryText().getText(0, -1), "")
        self.assertGreater(main.queryComponent().getExtents(r.pyatspi.DESKTOP_COORDS).width, 100)

        # The About box, by the menu's action.
        r.act(r.find(main, "menu item", "About..."), "click")
        about = r.window("About this program")
        self.assertEqual(r.lines(about), [
            'dialog "About this program"', 'push button "OK"', 'icon "Ranquil!"',
            'label "Ranquil!"', 'label "Quorvane"', 'label "Sample Application"'])
        self.assertEqual(r.states(r.find(about, "push button", "OK")) & {"focused", "default"},
                         {"focused", "default"})
        self.assertEqual(r.find(about, "label", "Quorvane").queryText().getText(0, -1),
                         "Quorvane")
        r.act(r.find(about, "push button", "OK"), "click")
        r.until(lambda: len(r.windows()) == 1, "the About box to close")

        # The quit question (Escape) and the delete question (an item activated).
        question = ['alert "Confirm"', 'icon "Question"', 'label "Do you really want to quit?"',
                    'push button "Yes" <Alt>y', 'push button "No" <Alt>n']
        self.session.key("Escape")
        confirm = r.window("Confirm")
        self.assertEqual(r.lines(confirm), question)
        self.assertEqual(r.states(r.find(confirm, "push button", "Yes")) & {"focused", "default"},
                         {"focused", "default"})
        self.assertEqual(r.states(main) & {"active", "enabled", "sensitive"}, set())
        r.act(r.find(confirm, "push button", "No"), "click")
        r.until(lambda: len(r.windows()) == 1, "the question to close")

        r.find(main, "entry", "Enter a new name:").queryEditableText().setTextContents("Ann")
        r.until(lambda: "enabled" in r.states(add), "Add to be enabled")
        r.act(add, "click")
        item = r.until(lambda: r.find(main, "list", None).childCount == 1 and
                       r.find(main, "list", None).getChildAtIndex(0), "the name in the list")
        r.act(item, "activate")
        confirm = r.window("Confirm")
        question[2] = 'label "Do you want to delete this item"'
        self.assertEqual(r.lines(confirm), question)


class Keyboard(BridgeCase):
    def test_tab_walks_the_dialog_in_order(self):
        r = self.reader
        main = self.main_window()
        r.pump(0.3)
        self.session.type("Al")
        add = r.find(main, "push button", "Add Name to List")
        r.until(lambda: "enabled" in r.states(add), "Add to be enabled")
        r.events.clear()
        for _ in range(4):
            self.session.key("Tab")
        focus = lambda: [e[1] for e in r.seen("object:state-changed:focused") if e[2] == 1]
        r.until(lambda: len(focus()) >= 4, "four focus events")
        self.assertEqual(focus(), ["push button Add Name to List", "check box case insensitive",
                                   "entry Enter a new name:", "push button Add Name to List"])

    def test_the_screen_reader_hears_the_keys_first(self):
        r = self.reader
        main = self.main_window()
        pa = r.pyatspi
        heard = []

        def listen(event):
            heard.append((event.type == pa.KEY_PRESSED_EVENT, event.event_string))
            return event.event_string == "z"  # its own command: the program never sees it

        pa.Registry.registerKeystrokeListener(
            listen, mask=pa.allModifiers(), kind=(pa.KEY_PRESSED_EVENT, pa.KEY_RELEASED_EVENT),
            synchronous=True, preemptive=True)
        r.pump(0.3)
        self.session.type("zoe")
        self.session.key("Tab")
        entry = r.find(main, "entry", "Enter a new name:")
        r.until(lambda: "focused" in r.states(r.find(main, "push button", "Add Name to List")),
                "the focus on Add")
        self.assertEqual(entry.queryText().getText(0, -1), "oe")
        presses = [text for press, text in heard if press]
        self.assertEqual(presses, ["z", "o", "e", "Tab"])
        self.assertEqual(len(heard), 8, "each press and each release, once")

    def test_typing_sends_text_events_and_add_follows(self):
        r = self.reader
        main = self.main_window()
        add = r.find(main, "push button", "Add Name to List")
        r.pump(0.3)
        r.events.clear()
        self.session.type("Zoe")
        inserted = lambda: "".join(e[3] for e in r.seen("object:text-changed:insert"))
        r.until(lambda: inserted() == "Zoe", "the typed text")
        self.assertEqual({e[1] for e in r.seen("object:text-changed:insert")},
                         {"entry Enter a new name:"})
        self.assertIn(("object:state-changed:enabled", "push button Add Name to List", 1, 0),
                      [e[:4] for e in r.events])
        text = r.find(main, "entry", "Enter a new name:").queryText()
        self.assertEqual(text.caretOffset, 3)
        # Where the characters stand: in order, inside the edit box, found again by point.
        boxes = [text.getCharacterExtents(i, r.pyatspi.DESKTOP_COORDS) for i in range(3)]
        area = r.find(main, "entry", "Enter a new name:").queryComponent().getExtents(
            r.pyatspi.DESKTOP_COORDS)
        (x0, _, w0, _), (x1, y1, _, _), (x2, _, w2, _) = boxes
        self.assertTrue(w0 > 0 and x0 < x1 < x2)
        self.assertTrue(area.x <= x0 and x2 + w2 <= area.x + area.width)
        self.assertEqual(text.getOffsetAtPoint(x1 + 1, y1 + 1, r.pyatspi.DESKTOP_COORDS), 1)
        r.events.clear()
        self.session.key("BackSpace", "BackSpace", "BackSpace")
        r.until(lambda: "enabled" not in r.states(add), "Add to be disabled again")
        self.assertEqual("".join(e[3] for e in r.seen("object:text-changed:delete")), "eoZ")
        self.assertIn(("object:state-changed:enabled", "push button Add Name to List", 0, 0),
                      [e[:4] for e in r.events])


class Actions(BridgeCase):
    def test_add_and_delete_by_actions(self):
        r = self.reader
        main = self.main_window()
        entry = r.find(main, "entry", "Enter a new name:")
        add = r.find(main, "push button", "Add Name to List")
        r.act(add, "click")  # disabled: nothing happens
        r.pump(0.3)
        self.assertEqual((self.names(), len(r.windows())), ([], 1))
        for name in ("Zoe", "Ann", "Bob"):
            entry.queryEditableText().setTextContents(name)
            r.until(lambda: entry.queryText().getText(0, -1) == name, "the text " + name)
            self.assertTrue(r.act(add, "click"))
            r.until(lambda: name in self.names(), "the name " + name)
        self.assertEqual(self.names(), ["Zoe", "Ann", "Bob"])
        self.assertTrue(any(e[0] == "object:children-changed:add" and e[1] == "list Sorter"
                            for e in r.events))

        lst = r.find(main, "list", None)
        r.act(lst.getChildAtIndex(1), "activate")
        confirm = r.window("Confirm")
        self.assertEqual(r.find(confirm, "label", "Do you want to delete this item").name,
                         "Do you want to delete this item")
        self.assertTrue(lst.getChildAtIndex(1).getState().contains(r.pyatspi.STATE_SELECTED))
        r.act(r.find(confirm, "push button", "Yes"), "click")
        r.until(lambda: self.names() == ["Zoe", "Bob"], "exactly Ann to go")
        r.until(lambda: len(r.windows()) == 1, "the question to close")

    def test_quit_question_by_escape_answered_by_action(self):
        r = self.reader
        self.main_window()
        self.session.key("Escape")
        confirm = r.window("Confirm")
        self.assertEqual(r.find(confirm, "label", "Do you really want to quit?").name,
                         "Do you really want to quit?")
        r.until(lambda: any(e[0] == "window:activate" and e[1] == "alert Confirm"
                            for e in r.events), "the question's activation")
        r.act(r.find(confirm, "push button", "Yes"), "click")
        self.program.wait(timeout=10)
        self.assertEqual(self.program.returncode, 1)


def quits_on_keys(case, session, program):
    """The program still takes the keyboard: Escape, then Yes, ends it."""
    session.key("Escape")
    session.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Confirm$")
    session.key("Return")
    program.wait(timeout=10)
    case.assertEqual(program.returncode, 1)  # the program's own exit code


class Resilience(BridgeCase):
    def test_the_buses_die(self):
        self.main_window()
        daemons = self.session.bus_daemons()
        self.assertTrue(daemons)
        for pid in daemons:
            os.kill(pid, signal.SIGKILL)
        self.session.type("Zoe")
        self.session.key("Return")
        time.sleep(0.5)
        self.assertIsNone(self.program.poll(), "the program runs on")
        os.kill(self.session.session_bus.pid, signal.SIGKILL)
        self.session.type("Ann")
        time.sleep(0.5)
        self.assertIsNone(self.program.poll(), "the program runs on")
        quits_on_keys(self, self.session, self.program)


class Off(BridgeCase):
    accessibility = False

    def test_published_once_accessibility_is_turned_on(self):
        r = self.reader
        self.session.type("Zoe")
        r.pump(1.0)
        self.assertIsNone(r.app())
        self.assertEqual(self.program.poll(), None)
        # Until then neither ATK nor GLib is loaded: they come with the module.
        # The watch is, with libdbus, from beside the program.
        self.assertEqual(bridge_libraries(self.program.pid), [])
        self.assertEqual([n.split(".so")[0]
                          for n in bridge_libraries(self.program.pid, WATCH_LIBRARIES)],
                         ["libdbus-1", "ranquil-a11y-watch"])
        self.assertIn(beside_program("ranquil-a11y-watch.so"), mapped(self.program.pid))
        # A screen reader starts: the desktop turns accessibility on.
        self.session.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                         "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                         "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true")
        main = self.main_window()
        entry = r.find(main, "entry", "Enter a new name:")
        self.assertEqual(entry.queryText().getText(0, -1), "Zoe")
        r.act(r.find(main, "push button", "Add Name to List"), "click")
        r.until(lambda: self.names() == ["Zoe"], "the name added")
        self.assertIn(beside_program("ranquil-atk.so"), mapped(self.program.pid),
                      "the module next to the program")
        self.assertEqual(self.session.said(), "")

    def test_the_session_bus_dies_while_listening(self):
        self.session.type("Zoe")
        os.kill(self.session.session_bus.pid, signal.SIGKILL)
        self.session.key("Return")
        time.sleep(0.5)
        self.assertIsNone(self.program.poll(), "the program runs on")
        quits_on_keys(self, self.session, self.program)


class NoModule(unittest.TestCase):
    """Accessibility on, and the bridge's module or the session-bus watch's
    missing or broken: one line says why, and the program runs on without the
    bridge."""

    MODULES = ("ranquil-a11y-watch.so", "ranquil-atk.so")

    def test_the_program_says_why_and_runs_on(self):
        for name, broken in (("ranquil-a11y-watch.so", False), ("ranquil-atk.so", False),
                             ("ranquil-atk.so", True)):
            with self.subTest(module=name, broken=broken):
                top = tempfile.mkdtemp(prefix="ranquil-alone-")
                self.addCleanup(shutil.rmtree, top)
                folder = os.path.join(top, "bin")  # nor where it would be installed from here
                os.mkdir(folder)
                program = os.path.join(folder, "ranquil")
                shutil.copy2(PROGRAM, program)
                for other in self.MODULES[:self.MODULES.index(name)]:
                    shutil.copy2(beside_program(other), folder)
                module = os.path.join(folder, name)
                if broken:
                    with open(module, "w") as f:
                        f.write("not a module\n")
                session = Session()
                try:
                    self.runs_on_without_it(session, program, name, module if broken else None)
                finally:
                    session.stop()

    def runs_on_without_it(self, session, program, name, broken):
        running = session.start_program(program)
        said = wait_for(lambda: session.said().endswith("\n") and session.said(),
                        "the program saying that accessibility is unavailable")
        self.assertRegex(said, r"^ranquil: accessibility is unavailable: .*%s" % re.escape(name))
        if broken:
            self.assertIn(broken, said, "why the module there cannot be loaded")
        session.type("Zoe")
        time.sleep(0.5)
        self.assertEqual(session.said(), said, "said once, in one line")
        self.assertEqual(said.count("\n"), 1, said)
        self.assertEqual(bridge_libraries(running.pid), [])
        if name == "ranquil-a11y-watch.so":
            self.assertEqual(bridge_libraries(running.pid, WATCH_LIBRARIES), [])
        quits_on_keys(self, session, running)


class NoAccessibilityBus(unittest.TestCase):
    def test_the_program_runs_and_starts_no_bus(self):
        session = Session(accessibility=None)
        self.addCleanup(session.stop)
        program = session.start_program()
        session.type("Zoe")
        owner = session.run("dbus-send", "--session", "--print-reply=literal",
                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus")
        self.assertIn("false", owner)
        quits_on_keys(self, session, program)


class NoSessionBus(unittest.TestCase):
    """The program links neither libdbus nor the bridge's libraries, and with
    no session bus to ask it never loads libdbus: its start is as it was
    before it had a bridge."""

    def test_the_program_never_loads_libdbus(self):
        needed = subprocess.run(["readelf", "-d", PROGRAM], capture_output=True, text=True,
                                check=True).stdout
        linked = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", needed)
        self.assertIn("libfltk.so.1.3", linked)
        self.assertEqual([n for n in linked if n.startswith(BRIDGE_LIBRARIES + WATCH_LIBRARIES)],
                         [])

        session = Session(session_bus=False)
        self.addCleanup(session.stop)
        program = session.start_program()
        session.type("Zoe")
        session.key("Return")
        time.sleep(0.5)  # well after the first frame, when a bus would be asked
        self.assertIsNone(program.poll(), "the program runs on")
        self.assertEqual(bridge_libraries(program.pid, BRIDGE_LIBRARIES + WATCH_LIBRARIES), [])
        self.assertEqual(session.said(), "")
        quits_on_keys(self, session, program)


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(args.program)
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        import pyatspi  # noqa: F401
    except (ImportError, ValueError) as error:
        print("pyatspi is missing (package python3-pyatspi): %s" % error, file=sys.stderr)
        return 1
    warnings.simplefilter("ignore", DeprecationWarning)
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2,
                            warnings="ignore")
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
