"""Runs a scenario file against ranquil.exe under Wine, as a person would.

    tests/wine/run-scenario [--exe EXE] [--probe PROBE] [--prefix DIR] FILE.scn

Input is real X input (xdotool): keys, typing, clicks and double-clicks,
and the left button pressed, the pointer moved and the button released.
What the program shows is read from its real windows by the probe
(tests/win32/probe.cpp), which runs under the same Wine server. Every
expectation is polled until it holds or a few seconds pass. The exe and the
probe default to $RANQUIL_EXE and $RANQUIL_PROBE, else build/windows/.

Prints each step as it is taken; on the first failure,
`FILE:LINE: step: expected ..., saw ...` and exit 1; `passed` and exit 0.
Everything that was started (the program, the probe, the Wine server of the
private prefix, the X server) is stopped at the end, also on failure.
"""

import json
import os
import select
import subprocess
import sys
import time

import winelab

EXPECT_TIMEOUT = 3.0     # how long an expectation may take to come true
EXIT_TIMEOUT = 10.0      # how long the program may take to end
START_TIMEOUT = 60.0     # a first start also brings the Wine server up
FILE_TIMEOUT = 540.0     # the whole file, so that a hung run still cleans up
POLL = 0.03
KEY_GAP = 0.06           # between characters typed where no text shows them
DOUBLE_CLICK_TIME = 0.6  # longer than the platform's 500 ms between the clicks of a double-click

CONTROLS = {
    "IDOK": 1, "IDCANCEL": 2, "IDYES": 6, "IDNO": 7,
    "IDC_NAME": 100, "IDC_ADD": 101, "IDC_LIST": 102, "IDC_SORT": 103,
    "IDC_ASCENDING": 105, "IDC_DESCENDING": 106, "IDC_CASEINSENSITIVE": 107,
}

KEYS = {
    "Enter": "Return", "Escape": "Escape", "Tab": "Tab", "Space": "space",
    "Backspace": "BackSpace", "Delete": "Delete", "Insert": "Insert", "Home": "Home", "End": "End",
    "Left": "Left", "Right": "Right", "Up": "Up", "Down": "Down",
    "PageUp": "Prior", "PageDown": "Next",
    "Shift": "shift", "Ctrl": "ctrl", "Alt": "alt",
}
for _n in range(1, 13):
    KEYS["F%d" % _n] = "F%d" % _n
for _c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    KEYS[_c] = _c.lower()
for _c in "0123456789":
    KEYS[_c] = _c

WS_CAPTION = 0x00C00000
MENU_CLASS = "#32768"
CHECK_STYLES = (2, 3, 4, 5, 6, 9)  # check boxes and radio buttons, by the low bits of the style
SS_NOPREFIX = 0x80                 # a message box's text shows '&' as it is


class StepFailed(Exception):
    def __init__(self, expected, saw):
        super().__init__("expected %s, saw %s" % (expected, saw))


class BadStep(Exception):
    pass


def tokenize(text):
    """Words and double-quoted strings (with \\" \\\\ and \\n) of a step."""
    tokens = []
    i = 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c == '"':
            value = []
            i += 1
            while True:
                if i >= len(text):
                    raise BadStep("a text has no closing quote")
                c = text[i]
                if c == "\\" and i + 1 < len(text):
                    escaped = text[i + 1]
                    if escaped not in 'n"\\':
                        raise BadStep("an escape \\\", \\\\ or \\n, saw \\%s" % escaped)
                    value.append("\n" if escaped == "n" else escaped)
                    i += 2
                elif c == '"':
                    i += 1
                    break
                else:
                    value.append(c)
                    i += 1
            tokens.append(("text", "".join(value)))
        else:
            start = i
            while i < len(text) and not text[i].isspace():
                i += 1
            tokens.append(("word", text[start:i]))
    return tokens


def show(value):
    return json.dumps(value, ensure_ascii=False)


def muldiv(value, numerator, denominator):
    """MulDiv: the product divided, rounded half away from zero."""
    product = value * numerator
    sign = -1 if (product < 0) != (denominator < 0) else 1
    return sign * ((abs(product) + abs(denominator) // 2) // abs(denominator))


class Probe:
    """The probe in serve mode: one command a line, one JSON answer a line."""

    def __init__(self, session, exe):
        self.process = session.wine([exe, "serve"], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE)
        self.buffer = b""

    def ask(self, command, timeout=15.0):
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                raise winelab.Failure("the probe does not answer %r" % command)
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    raise winelab.Failure("the probe ended")
                self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line.decode("utf-8"))


class State:
    """One reading of the program's windows."""

    def __init__(self, raw):
        self.raw = raw
        windows = [w for w in raw["windows"] if w["class"] != MENU_CLASS]
        by_handle = {w["hwnd"]: w for w in windows}

        def depth(window, seen=()):
            owner = by_handle.get(window["owner"])
            if owner is None or owner["hwnd"] in seen:
                return 0
            return 1 + depth(owner, seen + (window["hwnd"],))

        # From the first opened to the last: a modal window is owned by the one before it.
        self.windows = sorted(windows, key=depth)
        self.menus = [w for w in raw["windows"] if w["class"] == MENU_CLASS]
        self.focus = raw["focus"]

    @property
    def active(self):
        return self.windows[-1] if self.windows else None

    def captions(self):
        return [w["caption"] for w in self.windows]

    def window(self, caption):
        for w in reversed(self.windows):
            if w["caption"] == caption:
                return w
        return None

    def control(self, name):
        if self.active is None:
            raise StepFailed("a window", "none")
        wanted = CONTROLS[name]
        for c in self.active["controls"]:
            if c["id"] == wanted:
                return c
        raise StepFailed("%s in %s" % (name, show(self.active["caption"])), "no such control")

    def visible(self):
        """What a user sees, in the layout of the native runner's `dump`."""
        names = {number: name for name, number in CONTROLS.items()}
        windows = []
        focus = None
        for w in self.windows:
            entry = {"caption": w["caption"]}
            for c in w["controls"]:
                if (c["class"].lower() == "static" and c["id"] == 0xFFFF
                        and c["style"] & SS_NOPREFIX):
                    entry["message"] = c["text"]
            controls = {}
            for c in w["controls"]:
                name = names.get(c["id"])
                if w is self.active and c["hwnd"] == self.focus:
                    focus = c["text"] if name is None else name
                if name is None:
                    continue
                if c["class"].lower() == "listbox":
                    shown = {"items": c["items"], "selection": c["selection"],
                             "caret": c["caret"]}
                else:
                    shown = {"text": c["text"]}
                shown["enabled"] = c["enabled"]
                if c["class"].lower() == "button" and c["style"] & 0xF in CHECK_STYLES:
                    shown["checked"] = c.get("checked") == 1
                controls[name] = shown
            entry["controls"] = controls
            windows.append(entry)
        menu = "open" if self.menus else "bar" if self.raw.get("in_menu") else "none"
        return {"windows": windows, "focus": focus, "menu": menu}

    def focus_name(self):
        for w in self.windows:
            for c in w["controls"]:
                if c["hwnd"] == self.focus:
                    for name, number in CONTROLS.items():
                        if number == c["id"] and (name.startswith("IDC_") == (w is self.windows[0])):
                            return name
                    return "control %d of %s" % (c["id"], show(w["caption"]))
            if w["hwnd"] == self.focus:
                return "the window %s" % show(w["caption"])
        return "nothing" if not self.focus else "a window outside the program"


class Runner:
    def __init__(self, path, exe, probe, prefix):
        self.path = path
        self.exe = exe
        self.probe_exe = probe
        self.prefix = prefix
        self.session = None
        self.program = None
        self.probe = None
        self.menu_layouts = {}
        self.last_click = None  # where and when the last click was
        self.deadline = time.monotonic() + FILE_TIMEOUT

    # --- reading -------------------------------------------------------

    def state(self):
        if time.monotonic() > self.deadline:
            raise winelab.Failure("the file took longer than %d s" % FILE_TIMEOUT)
        return State(self.probe.ask("state"))

    def ended(self):
        return self.program.poll() is not None

    def poll(self, check, timeout=EXPECT_TIMEOUT):
        """Reads the state until `check` passes (returns None) or time is up."""
        deadline = time.monotonic() + timeout
        while True:
            if self.ended():
                raise StepFailed("the program running", "it ended with exit code %d"
                                 % self.program.returncode)
            state = self.state()
            try:
                check(state)
                return state
            except StepFailed:
                if time.monotonic() > deadline:
                    raise
            time.sleep(POLL)

    def settle(self, timeout=1.5):
        """Waits until two readings in a row agree: the input has been taken."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline and not self.ended():
            now = self.probe.ask("state")
            if now == last:
                return
            last = now
            time.sleep(POLL)

    # --- giving input ----------------------------------------------------

    def focus_active(self):
        """Gives the X focus to the program's active window, as a window manager would."""
        state = self.state()
        window = state.active
        if window is None:
            raise StepFailed("a window of the program", "none")
        if window["x11"]:
            self.session.xdotool("windowfocus", "--sync", window["x11"])
        return state

    def key(self, combo):
        parts = combo.split("+")
        names = []
        for part in parts:
            if part not in KEYS:
                raise BadStep("unknown key %r" % part)
            names.append(KEYS[part])
        self.focus_active()
        self.session.xdotool("key", "--clearmodifiers", "+".join(names))
        self.settle()

    def send_char(self, char):
        if ord(char) > 0x7E:
            # A key of its own, mapped before Wine started, held down for a
            # moment: Wine loses a key that is up again before it reads it.
            # A capital is its small form's key with Shift; Wine takes the
            # Shift state only for the keysyms of Latin-1, and Caps Lock for
            # the others.
            small, capital = winelab.case_pair(char)
            key = "0x%x" % winelab.keysym_of(small)
            press = ["keydown", key, "sleep", "0.05", "keyup", key]
            if char == small:
                pass
            elif ord(char) <= 0xFF:
                press = ["keydown", "shift"] + press + ["keyup", "shift"]
            else:
                press = ["key", "Caps_Lock"] + press + ["key", "Caps_Lock"]
            self.session.xdotool(*press)
        else:
            self.session.xdotool("type", "--delay", "0", "--", char)

    def type_text(self, text):
        state = self.focus_active()
        for char in text:
            edit = self.focused_edit(state)
            self.send_char(char)
            if edit is None or (len(edit["text"]) >= edit["limit"]
                                and edit["selection"][0] == edit["selection"][1]):
                # Nothing will show whether the key arrived: give it time.
                time.sleep(KEY_GAP)
                state = self.state()
                continue

            # Wait until the edit box shows the character, so that no key is lost to speed.
            def changed(s, hwnd=edit["hwnd"], old=edit["text"]):
                now = self.find_hwnd(s, hwnd)
                if now is not None and now["text"] == old:
                    raise StepFailed("the character typed", "no change")

            for attempt in range(3):
                try:
                    state = self.poll(changed, timeout=1.0 + attempt)
                    break
                except StepFailed:
                    if attempt == 2:
                        state = self.state()
                        break
                    # The key went missing on its way into Wine: once more.
                    print("   (%s was lost on the way; typed again)" % show(char), flush=True)
                    self.send_char(char)
        self.settle()

    @staticmethod
    def find_hwnd(state, hwnd):
        for w in state.windows:
            for c in w["controls"]:
                if c["hwnd"] == hwnd:
                    return c
        return None

    def focused_edit(self, state):
        control = self.find_hwnd(state, state.focus)
        if control and control["class"].lower() == "edit":
            return control
        return None

    def move_to(self, x, y):
        where = self.session.xdotool("getmouselocation", "--shell")
        if "X=%d\nY=%d\n" % (x, y) not in where:
            # --sync waits for the pointer to move: only when it has somewhere to go.
            self.session.xdotool("mousemove", "--sync", x, y)

    def wait_for_single(self, x, y):
        """A press soon after a click at the same place would make a double-click of two steps."""
        if self.last_click and self.last_click[:2] == (x, y):
            time.sleep(max(0.0, DOUBLE_CLICK_TIME - (time.monotonic() - self.last_click[2])))

    def click_at(self, x, y, count=1):
        self.focus_active()
        self.move_to(x, y)
        self.wait_for_single(x, y)
        if count == 1:
            self.session.xdotool("click", "1")
        else:
            self.session.xdotool("click", "--repeat", count, "--delay", 80, "1")
        self.last_click = (x, y, time.monotonic())
        self.settle()

    @staticmethod
    def middle(rect):
        return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2

    @staticmethod
    def row_point(state, row):
        """The middle of a row of the list box: row 0 shows the top item; a row may be empty."""
        listbox = state.control("IDC_LIST")
        client = listbox["client_rect"]
        height = listbox["item_height"]
        rows = (client[3] - client[1]) // height if height > 0 else 0
        if row < 0 or row >= rows:
            raise StepFailed("a shown item %d" % row, "%d rows" % rows)
        return (client[0] + client[2]) // 2, client[1] + row * height + height // 2

    def menu_bar(self, window, bar_text):
        """The layout of the window's menu bar item: its rect from the window's corner, its pop-up."""
        layout = self.menu_layouts.get(window["hwnd"])
        if layout is None:
            layout = self.probe.ask("menu %d" % window["hwnd"])
            if "error" in layout:
                raise StepFailed("a menu bar in %s" % show(window["caption"]), layout["error"])
            self.menu_layouts[window["hwnd"]] = layout
        bar = [b for b in layout["bar"] if b["text"] == bar_text]
        if not bar:
            raise StepFailed("the menu %s" % show(bar_text),
                             "menus %s" % show([b["text"] for b in layout["bar"]]))
        return bar[0]

    def menu_item_point(self, state, bar, bar_text, item_text):
        """The middle of an item of the open pop-up, on the screen."""
        popup = bar["popup"]
        items = [i for i, text in enumerate(popup["items"]) if text.split("\b")[0].split("\t")[0] == item_text
                 or text == item_text] if popup else []
        if not items:
            raise StepFailed("the item %s" % show(item_text),
                             "items %s" % show(popup["items"] if popup else []))
        if not state.menus:
            raise StepFailed("the pop-up of %s open" % show(bar_text), "no pop-up")
        x, y = self.middle(popup["rects"][items[0]])
        origin = state.menus[0]["rect"]
        return origin[0] + x, origin[1] + y

    def menu(self, bar_text, item_text):
        state = self.focus_active()
        window = state.active
        bar = self.menu_bar(window, bar_text)
        x, y = self.middle(bar["rect"])
        self.click_at(window["rect"][0] + x, window["rect"][1] + y)

        def opened(s):
            if not s.menus:
                raise StepFailed("the pop-up of %s open" % show(bar_text), "no pop-up")

        state = self.poll(opened)
        self.move_to(*self.menu_item_point(state, bar, bar_text, item_text))
        self.session.xdotool("click", "1")
        self.settle()

    def point(self, rest):
        """The screen point of a click, press or move (the words after the verb)."""
        words = [v for t, v in rest if t == "word"]
        texts = [v for t, v in rest if t == "text"]
        kinds = [t for t, _ in rest]
        state = self.state()
        if kinds[:1] == ["word"] and words[0] == "menu" and len(texts) in (1, 2) and len(words) == 1:
            window = state.active
            if window is None:
                raise StepFailed("a window with a menu", "none")
            bar = self.menu_bar(window, texts[0])
            if len(texts) == 1:
                x, y = self.middle(bar["rect"])
                return window["rect"][0] + x, window["rect"][1] + y
            return self.menu_item_point(state, bar, texts[0], texts[1])
        if texts:
            raise BadStep("a point: ID, ID item N, ID thumb, ID char N, below ID, above ID or menu")
        if len(words) == 2 and words[0] in ("below", "above"):
            if words[1] not in CONTROLS:
                raise BadStep("unknown control %s" % words[1])
            rect = state.control(words[1])["rect"]
            where = self.session.xdotool("getmouselocation", "--shell")
            x = int(where.split("X=")[1].split()[0])
            return x, rect[3] + 4 if words[0] == "below" else rect[1] - 5
        if not words or words[0] not in CONTROLS:
            raise BadStep("a control identifier, saw %s" % (words[0] if words else "none"))
        control = state.control(words[0])
        if len(words) == 1:
            return self.middle(control["rect"])
        if len(words) == 2 and words[1] == "thumb":
            thumb = control.get("thumb")
            if not thumb or thumb[3] <= thumb[1]:
                raise StepFailed("a scroll bar", "none")
            return self.middle(thumb)
        if len(words) == 3 and words[1] == "item":
            if words[0] != "IDC_LIST":
                raise BadStep("only IDC_LIST has items")
            return self.row_point(state, int(words[2]))
        if len(words) == 3 and words[1] == "char":
            places = control.get("caret_x")
            n = int(words[2])
            if places is None:
                raise BadStep("only an edit box has characters")
            if n < 0 or n >= len(places):
                raise StepFailed("a character %d" % n, "%d" % (len(places) - 1))
            rect = control["rect"]
            return places[n], (rect[1] + rect[3]) // 2
        raise BadStep("a point: ID, ID item N, ID thumb, ID char N, below ID, above ID or menu")

    def press(self, rest):
        self.focus_active()
        x, y = self.point(rest)
        self.move_to(x, y)
        self.wait_for_single(x, y)
        self.session.xdotool("mousedown", "1")
        self.last_click = (x, y, time.monotonic())
        self.settle()

    def move(self, rest):
        self.move_to(*self.point(rest))
        self.settle()

    def release(self):
        self.session.xdotool("mouseup", "1")
        self.settle()

    def close(self):
        state = self.focus_active()
        box = self.probe.ask("closebox %d" % state.active["hwnd"])
        if "error" in box:
            raise StepFailed("a close box", box["error"])
        x, y = self.middle(box["rect"])
        self.click_at(x, y)

    def clipboard(self, text):
        answer = self.probe.ask("clipboard " + text.encode("utf-8").hex())
        if "error" in answer:
            raise StepFailed("the text on the clipboard", answer["error"])

    def dump(self, wanted):
        """Prints what a user sees, as one line of JSON; given the state that
        the native program showed, waits for it and fails if it never comes."""
        want = json.loads(wanted) if wanted is not None else None
        if want is not None and not want["windows"]:
            try:
                self.program.wait(EXIT_TIMEOUT)  # the native program had ended
            except subprocess.TimeoutExpired:
                pass
        seen = None

        def check(s):
            nonlocal seen
            seen = s.visible()
            if want is not None and seen != want:
                raise StepFailed("the native program's state", "another")

        if not self.ended():
            try:
                self.poll(check)
            except StepFailed:
                pass
        if self.ended():
            seen = {"windows": [], "focus": None, "menu": "none"}
        print("state " + json.dumps(seen, ensure_ascii=False, separators=(",", ":")), flush=True)
        if want is not None and seen != want:
            raise StepFailed("the state that the native program showed", "the state above")

    # --- expectations ---------------------------------------------------

    def expect(self, kind, args):
        words = [v for t, v in args if t == "word"]
        texts = [v for t, v in args if t == "text"]

        def names():
            if not words:
                raise BadStep("no control named")
            for w in words:
                if w not in CONTROLS:
                    raise BadStep("unknown control %s" % w)
            return words

        if kind == "window":
            def check(s):
                saw = s.active["caption"] if s.active else None
                if saw != texts[0]:
                    raise StepFailed("the active window %s" % show(texts[0]), show(saw))
        elif kind == "windows":
            def check(s):
                if s.captions() != texts:
                    raise StepFailed(show(texts), show(s.captions()))
        elif kind == "message":
            def check(s):
                w = s.active
                shown = [c["text"] for c in w["controls"] if c["class"].lower() == "static"
                         and c["text"]] if w else []
                if texts[0] not in shown:
                    raise StepFailed("a message box with %s" % show(texts[0]),
                                     "%s showing %s" % (show(w["caption"]) if w else "no window",
                                                        show(shown)))
        elif kind == "focus":
            (name,) = names()

            def check(s):
                if s.control(name)["hwnd"] != s.focus:
                    raise StepFailed("the focus on %s" % name, "the focus on %s" % s.focus_name())
        elif kind in ("enabled", "disabled"):
            controls = names()

            def check(s):
                wrong = [n for n in controls if s.control(n)["enabled"] != (kind == "enabled")]
                if wrong:
                    raise StepFailed("%s %s" % (" ".join(controls), kind),
                                     "%s %s" % (" ".join(wrong),
                                                "disabled" if kind == "enabled" else "enabled"))
        elif kind in ("checked", "unchecked"):
            controls = names()

            def check(s):
                wrong = [n for n in controls if (s.control(n).get("checked") == 1) != (kind == "checked")]
                if wrong:
                    raise StepFailed("%s %s" % (" ".join(controls), kind),
                                     "%s %s" % (" ".join(wrong),
                                                "unchecked" if kind == "checked" else "checked"))
        elif kind == "text":
            (name,) = names()

            def check(s):
                saw = s.control(name)["text"]
                if saw != texts[0]:
                    raise StepFailed("%s showing %s" % (name, show(texts[0])), show(saw))
        elif kind == "list":
            def check(s):
                saw = s.control("IDC_LIST")["items"]
                if saw != texts:
                    raise StepFailed("the list %s" % show(texts), show(saw))
        elif kind == "selection":
            wanted = -1 if words == ["none"] else int(words[0])

            def check(s):
                saw = s.control("IDC_LIST")["selection"]
                if saw != wanted:
                    raise StepFailed("selection %s" % (words[0]),
                                     "selection %s" % ("none" if saw < 0 else saw))
        elif kind == "place":
            caption = texts[0]
            x, y = (int(w) for w in words[:2])
            units = {}

            def check(s):
                w = s.window(caption)
                if w is None:
                    raise StepFailed("the window %s" % show(caption), show(s.captions()))
                owner = next((o for o in s.windows if o["hwnd"] == w["owner"]), None)
                measured = owner or w
                if measured["hwnd"] not in units:
                    answer = self.probe.ask("units %d" % measured["hwnd"])
                    if "error" in answer:
                        raise StepFailed("dialog base units", answer["error"])
                    units[measured["hwnd"]] = answer
                u = units[measured["hwnd"]]
                base = owner["client_origin"] if owner else [0, 0]
                px = w["client_origin"][0] - base[0]
                py = w["client_origin"][1] - base[1]
                want = (muldiv(x, u["x"], 4), muldiv(y, u["y"], 8))
                if (px, py) != want:
                    raise StepFailed(
                        "%d, %d dialog units (%d, %d pixels at %d x %d base units)"
                        % (x, y, want[0], want[1], u["x"], u["y"]),
                        "%.2f, %.2f dialog units (%d, %d pixels)"
                        % (px * 4.0 / u["x"], py * 8.0 / u["y"], px, py))
        elif kind == "exit":
            code = int(words[0])
            try:
                self.program.wait(EXIT_TIMEOUT)
            except Exception:
                raise StepFailed("the program ended with exit code %d" % code,
                                 "it still running after %d s, showing %s"
                                 % (EXIT_TIMEOUT, show(self.state().captions())))
            if self.program.returncode != code:
                raise StepFailed("exit code %d" % code, "exit code %d" % self.program.returncode)
            return
        elif kind == "sent":
            raise BadStep("list box messages can be counted only natively (mark it native:)")
        else:
            raise BadStep("unknown expectation %r" % kind)
        self.poll(check)

    # --- the file ---------------------------------------------------------

    def step(self, tokens):
        head = tokens[0][1]
        rest = tokens[1:]
        words = [v for t, v in rest if t == "word"]
        texts = [v for t, v in rest if t == "text"]
        if head == "expect":
            if not rest:
                raise BadStep("expect what?")
            self.expect(rest[0][1], rest[1:])
        elif head == "type":
            self.type_text(texts[0])
        elif head == "key":
            times = 1
            if len(words) == 2 and words[1].startswith("x"):
                times = int(words[1][1:])
            for _ in range(times):
                self.key(words[0])
        elif head == "dblclick":
            state = self.focus_active()
            if len(words) != 3 or words[1] != "item" or words[0] != "IDC_LIST":
                raise BadStep("dblclick IDC_LIST item N")
            self.click_at(*self.row_point(state, int(words[2])), count=2)
        elif head == "click":
            self.focus_active()
            self.click_at(*self.point(rest))
        elif head == "press":
            self.press(rest)
        elif head == "move":
            self.move(rest)
        elif head == "release" and not rest:
            self.release()
        elif head == "menu":
            self.menu(texts[0], texts[1])
        elif head == "close":
            self.close()
        elif head == "clipboard":
            self.clipboard(texts[0])
        elif head == "dump":
            self.dump(texts[0] if texts else None)
        else:
            raise BadStep("unknown step %r" % head)

    def start(self, chars):
        self.session = winelab.Session(self.prefix)
        winelab.map_characters(self.session.display, chars)
        self.probe = Probe(self.session, self.probe_exe)
        self.program = self.session.wine([self.exe], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)

        def started(s):
            if s.window("Ranquil!") is None:
                raise StepFailed("the main dialog", "no window")

        self.poll(started, timeout=START_TIMEOUT)
        self.settle()

    def run(self):
        steps = []
        with open(self.path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                steps.append((number, text))
        name = os.path.relpath(self.path)
        # Characters beyond ASCII that the file types get keys of their own.
        chars = set()
        for _, text in steps:
            if "type" in text:
                chars.update(c for c in text if ord(c) > 0x7E)
        try:
            self.start(chars)
            for number, text in steps:
                body = text
                if body.startswith("native:") or body.startswith("web:"):
                    continue
                if body.startswith("wine:"):
                    body = body[len("wine:"):].strip()
                print("%d: %s" % (number, body), flush=True)
                try:
                    tokens = tokenize(body)
                    self.step(tokens)
                except StepFailed as failure:
                    print("%s:%d: %s: %s" % (name, number, body, failure), flush=True)
                    return 1
                except (BadStep, IndexError, ValueError) as bad:
                    print("%s:%d: %s: cannot run this step: %s" % (name, number, body, bad),
                          flush=True)
                    return 1
            print("passed", flush=True)
            return 0
        except winelab.Failure as failure:
            print("%s: %s" % (name, failure), flush=True)
            return 1
        finally:
            self.stop()

    def stop(self):
        """Ends the program, the probe, the Wine server and the X server."""
        if self.probe:
            try:
                self.probe.process.stdin.close()
            except OSError:
                pass
        if self.session:
            self.session.stop()


def main(argv):
    options = {"--exe": os.environ.get("RANQUIL_EXE"),
               "--probe": os.environ.get("RANQUIL_PROBE"),
               "--prefix": None}
    files = []
    i = 0
    while i < len(argv):
        if argv[i] in options and i + 1 < len(argv):
            options[argv[i]] = argv[i + 1]
            i += 2
        else:
            files.append(argv[i])
            i += 1
    if len(files) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    windows = os.path.join(winelab.ROOT, "build", "windows")
    exe = options["--exe"] or os.path.join(windows, "ranquil.exe")
    probe = options["--probe"] or os.path.join(windows, "probe.exe")
    for what, path in (("the program", exe), ("the probe", probe)):
        if not os.path.isfile(path):
            print("run-scenario: %s is missing: %s (build it with the windows preset: "
                  "cmake --preset windows && cmake --build --preset windows)" % (what, path),
                  file=sys.stderr)
            return 1
    winelab.on_signals_raise()
    try:
        return Runner(files[0], os.path.abspath(exe), os.path.abspath(probe), options["--prefix"]).run()
    except KeyboardInterrupt:
        print("run-scenario: interrupted", file=sys.stderr)
        return 130
