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
        self.reader = self._spawn([SYSTEM_PYTHON, os.path.join(HERE, "orca_logged.py"),
                                   self.speech.path, "--user-prefs",
                                   os.path.join(home, "orca")], env=self.env,
                                  stderr=open(os.path.join(home, "orca.stderr"), "w"))
        self.wait_said(["Screen reader on."], timeout=60)

    def wait_said(self, phrases, since=0, timeout=20.0):
        """Waits until the phrases were said in this order, from line since on;
        returns the index after the last one's line."""
        def found():
            lines = self.speech.update()
            at = since
            for phrase in phrases:
                while at < len(lines) and phrase not in lines[at]:
                    at += 1
                if at == len(lines):
                    return None
                at += 1
            return at
        try:
            return bridge_test.wait_for(lambda: found(), "speech", timeout)
        except AssertionError:
            raise AssertionError("Orca did not say %r; it said %r" % (
                phrases, self.speech.update()[since:])) from None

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

    def __init__(self, doing, keys, says, never=(), once=()):
        self.doing, self.keys, self.says = doing, keys, says
        self.never, self.once = never, once


class OrcaCase(unittest.TestCase):
    def setUp(self):
        self.session = OrcaSession()
        self.addCleanup(self.session.stop)

    def start_program(self):
        self.session.start_program()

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
            session.wait_said(step.says, since)
            end = session.settle()
            said = session.speech.lines[since:end]
            with self.subTest(step=step.doing):
                for phrase in step.never:
                    self.assertFalse([s for s in said if phrase in s],
                                     "%s: Orca said %r: %r" % (step.doing, phrase, said))
                for phrase in step.once:
                    self.assertEqual(1, sum(s.count(phrase) for s in said),
                                     "%s: %r not once: %r" % (step.doing, phrase, said))


class Desktop(OrcaCase):
    def test_explore(self):
        self.start_program()
        self.play([Step("start", None, ["Ranquil!"])])
        for keys in ["Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"]:
            self.session.key(keys)
            self.session.settle()
        print("\n".join(self.session.speech.lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    bridge_test.PROGRAM = os.path.abspath(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
