#!/usr/bin/env python3
"""What a blind user hears: the desktop program read by the screen reader
itself (Orca), driven with real X keys, checked against what the screen
reader speaks.

Each case has its own X server with a window manager, its own session and
accessibility buses (bridge_test.Session), a speech server whose sound goes
to the null device (nothing is heard, everything is decided) and its own
Orca, whose debug log says each utterance ("SPEECH OUTPUT" lines). A step
of a session is a row: the keys a user presses and what Orca must say then,
in order; what it says between the rows' phrases does not matter, unless a
row says what must not be said, or how often a phrase may come.

    orca_test.py --program build/native/ranquil [CASE ...]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bridge_test  # noqa: E402  (the X server and the buses)

# The screen reader runs on the system's Python, whatever runs the test.
SYSTEM_PYTHON = "/usr/bin/python3"
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:\{|voice|$)")

# A speech server of the session's own: its sound goes to the null device,
# through the sound library's per-user settings.
SPEECHD_CONF = """\
AudioOutputMethod "alsa"
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
LogLevel 2
"""
ASOUNDRC = """\
pcm.!default { type null }
ctl.!default { type hw card 0 }
"""


class Speech:
    """What the screen reader said, from its log, as it says it."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self.read_to = 0

    def update(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                log.seek(self.read_to)
                chunk = log.read()
        except FileNotFoundError:
            return self.lines
        cut = chunk.rfind("\n") + 1  # whole lines only
        self.read_to += len(chunk[:cut].encode("utf-8", errors="replace"))
        for line in chunk[:cut].splitlines():
            found = SPEECH.search(line)
            if found:
                self.lines.append(found.group(1))
        return self.lines


class OrcaSession(bridge_test.Session):
    """A bridge_test session with a window manager, a speech server to
    nowhere and a screen reader, started before the program."""

    def __init__(self):
        super().__init__(accessibility=True)
        try:
            self._start_reader()
        except BaseException:
            self.stop()
            raise

    def _start_reader(self):
        home = self.home.name
        config = self.env["XDG_CONFIG_HOME"]
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
            conf.write(SPEECHD_CONF)
        with open(os.path.join(home, ".asoundrc"), "w") as asound:
            asound.write(ASOUNDRC)
        self.env["XDG_DATA_HOME"] = os.path.join(home, "data")
        self.env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + os.path.join(home, "speechd.sock")
        self.run("gsettings", "set", "org.gnome.desktop.a11y.applications",
                 "screen-reader-enabled", "true", check=False)
        if shutil.which("openbox"):
            self._spawn(["openbox", "--sm-disable", "--config-file", "/dev/null"], env=self.env)
            bridge_test.wait_for(lambda: self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                  check=False).find("window id") >= 0,
                                 "the window manager")
        self.speech_server = self._spawn(
            ["speech-dispatcher", "--run-single", "--communication-method", "unix_socket",
             "--socket-path", os.path.join(home, "speechd.sock"), "--timeout", "0",
             "--log-dir", home],
            env=self.env)
        self.speech = Speech(os.path.join(home, "orca.log"))
        with open(os.path.join(home, "orca.stderr"), "w") as errors:
            self.reader = self._spawn([SYSTEM_PYTHON, os.path.join(HERE, "orca_logged.py"),
                                       self.speech.path, "--user-prefs",
                                       os.path.join(home, "orca")], env=self.env, stderr=errors)
        self.wait_said(["Screen reader on."], timeout=60)

    def wait_said(self, phrases, since=0, timeout=20.0):
        """Waits until the phrases were said in this order, from line since on."""
        def found():
            lines = self.speech.update()
            said = " | ".join(lines[since:])
            at = 0
            for phrase in phrases:
                at = said.find(phrase, at)
                if at < 0:
                    return None
                at += len(phrase)
            return True
        try:
            return bridge_test.wait_for(lambda: found(), "speech", timeout)
        except AssertionError:
            raise AssertionError("Orca did not say %r; it said %r" % (
                phrases, self.speech.update()[since:])) from None

    def user_input(self):
        """A key that the program has no use for, heard by the screen reader."""
        since = len(self.speech.update())
        self.key("F2")
        self.wait_said(["F2"], since)

    def settle(self, quiet=0.7, longest=5.0):
        """Waits until the screen reader has been quiet for a while."""
        deadline = time.monotonic() + longest
        count, since = len(self.speech.update()), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = len(self.speech.update())
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        return count


class Step:
    """One row: what the user does, the keys, what Orca says then (phrases,
    in order), what it must not say, and phrases that come exactly once."""

    def __init__(self, doing, keys, says, never=(), once=(), timeout=20.0):
        self.doing, self.keys, self.says = doing, keys, says
        self.never, self.once, self.timeout = never, once, timeout


class OrcaCase(unittest.TestCase):
    def setUp(self):
        self.session = OrcaSession()
        self.addCleanup(self.session.stop)
        self.addCleanup(self.keep_log)

    def keep_log(self):
        """RANQUIL_ORCA_LOG=FILE keeps the screen reader's whole log."""
        if os.environ.get("RANQUIL_ORCA_LOG") and os.path.exists(self.session.speech.path):
            shutil.copyfile(self.session.speech.path, os.environ["RANQUIL_ORCA_LOG"])

    def play(self, steps):
        session = self.session
        for step in steps:
            since = session.settle()
            if callable(step.keys):
                step.keys(session)
            elif step.keys:
                for key in step.keys.split():
                    if key.startswith("type:"):
                        session.type(key[5:])
                    else:
                        session.key(key)
            try:
                session.wait_said(step.says, since, step.timeout)
            finally:
                end = session.settle()
                said = session.speech.lines[since:end]
                print("%-50s %s" % (step.doing, " | ".join(said)), flush=True)
            with self.subTest(step=step.doing):
                for phrase in step.never:
                    self.assertFalse([s for s in said if phrase in s],
                                     "%s: Orca said %r: %r" % (step.doing, phrase, said))
                for phrase in step.once:
                    self.assertEqual(1, sum(s.count(phrase) for s in said),
                                     "%s: %r not once: %r" % (step.doing, phrase, said))


def elsewhere_and_back(session):
    """Another program's window takes the focus, then the user comes back."""
    ours = session.run("xdotool", "search", "--onlyvisible", "--name", "^Ranquil!$").split()[0]
    other = session._spawn(["xmessage", "-title", "Another program", "Hello"], env=session.env)
    window = bridge_test.wait_for(lambda: session.run(
        "xdotool", "search", "--onlyvisible", "--name", "^Another program$", check=False).split(),
        "the other program's window")[0]
    session.run("xdotool", "windowactivate", "--sync", ours)  # it opened in front
    session.settle()
    # The screen reader takes a change of window for the user's only right
    # after the user's input (as Alt+Tab is): a key, then the window
    # manager's switch.
    session.user_input()
    session.run("xdotool", "windowactivate", "--sync", window)
    session.settle()
    session.run("xdotool", "windowactivate", "--sync", ours)
    other.terminate()


def two_tabs_at_once(session):
    session.run("xdotool", "key", "--delay", "12", "Tab", "Tab")


def double_click_by_screen_reader(session):
    """The screen reader's left-click key twice, within the double-click time."""
    session.run("xdotool", "key", "--delay", "150", "KP_Divide", "KP_Divide")


# A blind user's session: each row is what the user does, the keys, what
# Orca says then, in order (where-am-I is KP_Enter; Orca's left click is
# KP_Divide, and Insert+KP_Divide moves the pointer to the focus); never:
# what it must not say; once: what it says only once. A name is deleted as
# the README says: the pointer to it, then the left click twice.
DELETE = "Do you want to delete this item"
QUIT = "Do you really want to quit?"
SESSION = [
    Step("the program starts", lambda session: session.start_program(),
         ["Ranquil! frame", "Enter a new name: entry"]),
    Step("where am I", "KP_Enter", ["Enter a new name: entry", "Alt+E"]),
    # Two stops only while Add and Sort List are disabled: the focus leaves
    # and comes back, and is heard coming back (the screen reader may skip a
    # focus that is gone by the time it reads it).
    Step("Tab Tab at once, out and back", two_tabs_at_once, ["tab", "Enter a new name: entry"]),
    Step("Tab to the check box (Add and Sort List are disabled)", "Tab",
         ["case insensitive check box checked"], never=["Options check box", "Sorter"]),
    Step("where am I on the check box", "KP_Enter", ["case insensitive check box", "Alt+C"],
         never=["Options check box"]),
    Step("Space clears it: said once", "space", ["not checked"], once=["checked"]),
    Step("Space sets it again", "space", ["checked"], never=["not checked"]),
    Step("Alt+A: the first radio button", "alt+a", ["ascending", "radio button"]),
    Step("where am I: its place in the group", "KP_Enter", ["ascending", "1 of 2"]),
    Step("Down: the second", "Down", ["descending", "radio button"]),
    Step("where am I: the second place", "KP_Enter", ["descending", "2 of 2"]),
    Step("Up, Up: the group box, where the arrows stop", "Up Up", ["Sort order"]),
    Step("where am I on the group box", "KP_Enter", ["Sort order"], never=["ascending"]),
    Step("Alt+S: the empty list", "alt+s", ["Sorter, empty", "list"]),
    Step("Alt+E and a name", "alt+e type:Bob", ["Enter a new name: entry"]),
    Step("Enter adds it", "Return", ["Bob added to Sorter, 1 item"]),
    Step("another name", "type:Al Return", ["Al added to Sorter, 2 items"]),
    Step("Tab, Tab to Sort List", "Tab Tab", ["case insensitive", "Sort List push button"],
         never=["Sorter Sort"]),
    Step("Space sorts", "space", ["Sorter sorted, Al first, Bob last"]),
    Step("Alt+E, Alt+S: the list, nothing selected", "alt+e alt+s", ["Sorter", "2 items"]),
    Step("Down selects the first name", "Down", ["Al"]),
    Step("Down: the next", "Down", ["Bob"]),
    Step("back to the list, up to the first name", "alt+e alt+s Up", ["Bob", "Al"]),
    Step("the pointer to the name (Insert+KP_Divide)", "Insert+KP_Divide", []),
    Step("the screen reader's double click on the name", double_click_by_screen_reader,
         ["Confirm", DELETE, "Yes push button"], once=[DELETE],
         never=["Could not find current location"]),
    Step("No keeps it", "alt+n", ["Al"]),
    Step("again, and Yes", double_click_by_screen_reader, ["Confirm", DELETE]),
    Step("Yes deletes it", "alt+y", ["Ranquil! frame", "Sorter", "List with 1 item"]),
    Step("the menu", "alt+m", ["Menu", "About"]),
    Step("the About box", "Return",
         ["About this program", "Ranquil!", "Quorvane", "Sample Application", "OK push button"]),
    Step("Enter closes it", "Return", ["Ranquil! frame"]),
    Step("another program, and back", elsewhere_and_back, ["Ranquil! frame"]),
    Step("Escape: the quit question", "Escape", ["Confirm", QUIT, "Yes push button"],
         once=[QUIT]),
    Step("No", "alt+n", ["Ranquil! frame"]),
]


class Desktop(OrcaCase):
    def test_a_blind_users_session(self):
        self.play(SESSION)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    bridge_test.PROGRAM = os.path.abspath(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
