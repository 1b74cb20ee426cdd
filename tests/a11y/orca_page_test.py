#!/usr/bin/env python3
"""What a blind user hears in the page: the web build read in Chromium by
the screen reader (Orca), on the same private session as the desktop's
(orca_test.OrcaSession: X server, window manager, buses, speech server to
nowhere), with the same kind of table: the keys a user presses and what
Orca must say then.

Chromium runs on the session's X server with its accessibility on, so it
shows the page on the session's accessibility bus; the page is served from
its folder on the loopback interface (tests/web/serve.js).

    orca_page_test.py --page build/page [--node node] [--chromium chromium] [CASE ...]
"""

import argparse
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bridge_test  # noqa: E402
import orca_test  # noqa: E402  (the session, its table and its player)
from orca_test import Step  # noqa: E402

SERVE = os.path.join(HERE, "..", "web", "serve.js")
PAGE = NODE = CHROMIUM = None


def start_page(session):
    """The page served, and Chromium showing it as an application window."""
    server_log = os.path.join(session.home.name, "serve.log")
    with open(server_log, "w") as out:  # serve.js prints its address first
        session.processes.append(subprocess.Popen(
            [NODE, SERVE, PAGE], stdout=out, stderr=subprocess.STDOUT, env=session.env,
            start_new_session=True))

    def address():
        with open(server_log) as log:
            found = re.search(r"http://127\.0\.0\.1:\d+/", log.read())
        return found and found.group(0)
    url = bridge_test.wait_for(address, "the page's server")
    args = [CHROMIUM, "--force-renderer-accessibility", "--no-first-run", "--disable-gpu",
            "--disable-quic", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-default-apps", "--disable-extensions",
            "--password-store=basic", "--user-data-dir=" + os.path.join(session.home.name, "chromium"),
            "--window-position=0,0", "--window-size=800,600", "--app=" + url]
    if os.getuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    session.browser = session._spawn(args, env=session.env)
    bridge_test.wait_for(lambda: session.run("xdotool", "search", "--onlyvisible", "--name",
                                             "^Ranquil!$", check=False).split(),
                         "the page's window", timeout=60)


# The desktop's session, shorter, in the page: the same phrases where the
# page says what the desktop says.
SESSION = [
    # On a busy machine the page's first frame, and the focus on the name
    # that comes with it, can take as long as the window took to show.
    Step("the page starts", start_page, ["Enter a new name: entry"], timeout=60.0,
         never=["KB"]),
    Step("where am I", "KP_Enter", ["Enter a new name:", "entry", "Alt+E"],
         never=["multi-line"]),
    Step("Tab to the check box (Add and Sort List are disabled)", "Tab",
         ["case insensitive check box checked"]),
    Step("where am I on the check box", "KP_Enter", ["case insensitive check box", "Alt+C"]),
    Step("Space clears it: said once", "space", ["not checked"], once=["checked"]),
    Step("Alt+A: the first radio button", "alt+a", ["ascending", "radio button"]),
    Step("Down: the second", "Down", ["descending", "radio button"]),
    Step("Up: the first again", "Up", ["ascending", "radio button"]),
    Step("Alt+E, Alt+S: the empty list", "alt+e alt+s", ["Sorter, empty", "list"]),
    Step("Alt+E and a name", "alt+e type:Bob", ["Enter a new name: entry"],
         never=["Enter a new name: panel"]),
    Step("Enter adds it", "Return", ["Bob added to Sorter, 1 item"]),
    Step("another name", "type:Al Return", ["Al added to Sorter, 2 items"]),
    Step("Tab, Tab to Sort List", "Tab Tab", ["case insensitive", "Sort List push button"]),
    Step("Space sorts", "space", ["Sorter sorted, Al first, Bob last"]),
    Step("Alt+E, Alt+S: the list, nothing selected", "alt+e alt+s", ["Sorter", "2 items"]),
    Step("Down selects the first name", "Down", ["Al"]),
    Step("Down: the next", "Down", ["Bob"]),
    Step("the menu", "alt+m", ["Menu", "About"]),
    Step("the About box", "Return",
         ["About this program", "Ranquil!", "Quorvane", "Sample Application", "OK push button"]),
    Step("Enter closes it: back to the name", "Return", ["Bob"]),
    Step("Escape: the quit question", "Escape",
         ["Confirm", orca_test.QUIT, "Yes push button"], once=[orca_test.QUIT]),
    Step("No", "alt+n", ["Bob"]),
]


class Page(orca_test.OrcaCase):
    def test_a_blind_users_session_in_the_page(self):
        self.play(SESSION)


def main():
    global PAGE, NODE, CHROMIUM
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--node", default="node")
    parser.add_argument("--chromium", default="chromium")
    args, rest = parser.parse_known_args()
    PAGE, NODE, CHROMIUM = os.path.abspath(args.page), args.node, args.chromium
    if not os.path.exists(os.path.join(PAGE, "ranquil.wasm")):
        sys.exit("the page is not built in %s (cmake --preset web && cmake --build --preset web)"
                 % PAGE)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
