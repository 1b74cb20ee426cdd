"""Randomised differential runs: the native program and ranquil.exe under
Wine, given the same user input, must show the same thing after every step.

    tests/differential/run [--seeds A-B] [--steps N] [--jobs J] [--out DIR]
                           [--native PATH] [--exe EXE] [--probe PROBE] [--prefix DIR]

For each seed, a generator makes a scenario file of N things that a user can
do (typing, the buttons, the options, Tab and the mnemonics, double-clicks
and the answers, the menu with the mouse and the keys, pastes and undo,
drags: a selection in the name box and in the list, a press taken off a
button, the pointer over the menu), each followed by a `dump` step. The
generator chooses each step from what the native program shows at that
point, so that it only answers a question that is open and leaves out the
steps where the two platforms are known to differ for reasons outside the
program (see LEFT_OUT below). The file then runs natively and under Wine;
under Wine each `dump` carries the native program's state and waits for it,
so that the slower platform is given time, and the first step whose states
differ ends that seed's run. Seeds run side by side (--jobs).

Writes DIR/seed-N.scn (the file, plain dumps: it runs with either runner),
DIR/seed-N.log (both runs' output) and DIR/summary.txt; prints the summary.
Exit code 0 when every seed agrees, 1 when one diverges or fails to run.
"""

import concurrent.futures
import json
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The main dialog's controls in template order (a group box by its text, as
# a dump names the focus on it), and which of them the template makes tab
# stops.
ORDER = ["&Enter a new name:", "IDC_NAME", "IDC_ADD", "&Sorter", "IDC_LIST", "Sort order",
         "IDC_ASCENDING", "IDC_DESCENDING", "Options", "IDC_CASEINSENSITIVE", "IDC_SORT"]
TAB_STOPS = {"IDC_NAME", "IDC_ADD", "IDC_CASEINSENSITIVE", "IDC_SORT"}
RADIOS = ("IDC_ASCENDING", "IDC_DESCENDING")

# Steps left out, each a known difference of the real platform (the
# scenarios mark each with native:/wine: and say why):
# - Tab or Shift+Tab where it would reach the sort order's radio buttons:
#   the real platform gives the checked auto radio button a tab stop.
# - Alt+S, and a typed s outside the edit box: on the "&Sorter" group box
#   the real platform moves on to the next tab stop, not the next control.
# - Escape, Alt+F4 and the close box in a question: the real platform's
#   message box ignores them (it has no Cancel button); Wine's closes.
# - Page Up and Page Down in the list, and a list longer than it shows: how
#   many rows fit follows the fonts of the Wine prefix (6 x 12 base units
#   there, 7 x 13 here), so scrolling differs by design. So the scroll
#   thumb is never dragged either.
# - Left and Right while the menu bar or its pop-up takes the keys: on the
#   platform they reach the window's system menu (Restore, Move, ..., and
#   under Wine its own About box), which our layer does not have.
# - A click into the name box with text in it places the caret by the
#   font's widths: the generator follows it with End. A drag there goes from
#   one character to another (each platform finds them in its own font), over
#   a text short enough that the box shows it whole on both.
# - Typed characters outside windows-1252: Wine's edit box holds them as
#   Unicode, the native one in the code page; and a typed capital Y with
#   diaeresis, which Wine's X keyboard gives as a small one.
MAX_ITEMS = 8
SHOWN_ROWS = 8
SHORT_NAME = 8  # characters that the name box shows whole in either font

LETTERS = "abcdefghijklmnopqrstuvwxyz"
NAME_CHARS = (LETTERS * 3 + LETTERS.upper() + "0123456789" + "    -'." + "éÉàÀöÖüÜßçÇñÑøØæ" +
              "€šŠœŒž")


class Native:
    """The native runner, run on the whole file so far: fast enough (a few ms)."""

    def __init__(self, path):
        self.path = path

    def run(self, lines):
        with tempfile.NamedTemporaryFile("w", suffix=".scn", encoding="utf-8",
                                         delete=False) as f:
            f.write("".join(line + "\n" for line in lines))
            name = f.name
        try:
            done = subprocess.run([self.path, name], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=60)
        finally:
            os.unlink(name)
        out = done.stdout.decode("utf-8", "replace")
        return done.returncode, out, states_of(out)


def states_of(output):
    return [json.loads(line[len("state "):]) for line in output.splitlines()
            if line.startswith("state ")]


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def next_stop(focus, stops, step):
    """The next tab stop from the focus, forward (step 1) or back (-1)."""
    if focus not in ORDER:
        return None
    i = ORDER.index(focus)
    for k in range(1, len(ORDER) + 1):
        name = ORDER[(i + step * k) % len(ORDER)]
        if name in stops:
            return name
    return None


class Generator:
    def __init__(self, seed, steps, native):
        self.rng = random.Random(seed)
        self.steps = steps
        self.native = native
        self.lines = ["# Generated by tests/differential/run, seed %d, %d steps." % (seed, steps)]

    def name(self, low=1, high=10, outside_edit=False):
        text = "".join(self.rng.choice(NAME_CHARS) for _ in range(self.rng.randint(low, high)))
        if outside_edit:
            text = text.replace("s", "").replace("S", "") or "x"
        return text

    def main_choices(self, state, main):
        controls = main["controls"]
        focus = state["focus"]
        enabled = {n: c["enabled"] for n, c in controls.items()}
        count = len(controls["IDC_LIST"]["items"])
        adds = enabled["IDC_ADD"] and count >= MAX_ITEMS
        in_edit = focus == "IDC_NAME"
        choices = []

        def add(weight, *lines):
            choices.append((weight, list(lines)))

        if not adds or in_edit:
            add(14 if in_edit else 3, "type " + quote(self.name(outside_edit=not in_edit)))
        if not adds:
            add(8, "key Enter")
            add(5, "click IDC_ADD")
            add(2, "key Alt+L")
            add(2, "key Space")
        if controls["IDC_NAME"]["text"]:
            # Where a click puts the caret follows the font's widths: End puts it in one place.
            add(3, "click IDC_NAME", "key End")
        else:
            add(3, "click IDC_NAME")
        add(5, "click IDC_SORT")
        for name in RADIOS + ("IDC_CASEINSENSITIVE",):
            add(2, "click " + name)
        for key in ("Alt+E", "Alt+A", "Alt+D", "Alt+C"):
            add(1, "key " + key)
        stops = {n for n in TAB_STOPS if enabled[n]}
        platform_stops = stops | {n for n in RADIOS if controls[n]["checked"]}
        for key, step in (("Tab", 1), ("Shift+Tab", -1)):
            if next_stop(focus, stops, step) == next_stop(focus, platform_stops, step):
                add(4, "key " + key)
        for key in ("Backspace", "Delete", "Home", "End", "Left", "Right"):
            add(1 if not in_edit else 2, "key " + key)
        if in_edit:
            # Selecting, words, and the clipboard's keys.
            for key in ("Shift+Left", "Shift+Right", "Shift+Home", "Shift+End", "Ctrl+Left",
                        "Ctrl+Right", "Ctrl+Backspace", "Ctrl+C", "Ctrl+X", "Ctrl+V",
                        "Shift+Delete", "Ctrl+Delete", "Ctrl+Insert", "Shift+Insert"):
                add(0.5, "key " + key)
        for key in ("Up", "Down"):
            add(2, "key " + key)
        add(3 if in_edit else 0.3, "key Ctrl+Z")
        text = controls["IDC_NAME"]["text"]
        if len(text) <= SHORT_NAME:
            start, end = self.rng.randint(0, len(text)), self.rng.randint(0, len(text))
            add(2, "press IDC_NAME char %d" % start, "move IDC_NAME char %d" % end, "release")
        for button in ("IDC_ADD", "IDC_SORT"):
            if enabled[button]:
                away = self.rng.choice(("IDC_NAME", "IDC_LIST", "IDC_CASEINSENSITIVE"))
                add(1, "press " + button, "move " + away, "release")
                add(0.5, "press " + button, "move " + away, "move " + button, "release")
        add(2, "clipboard " + quote(self.paste_text()), "key Ctrl+V")
        rows = SHOWN_ROWS if count <= MAX_ITEMS else 0
        if rows:
            add(5, "click IDC_LIST item %d" % self.rng.randrange(rows))
            # Deleting keeps a long list in check.
            add(4 if count < MAX_ITEMS else 12,
                "dblclick IDC_LIST item %d" % self.rng.randrange(max(1, min(rows, count + 1))))
            reach = max(1, min(rows, count + 1))
            moves = ["move IDC_LIST item %d" % self.rng.randrange(reach)
                     for _ in range(self.rng.randint(1, 2))]
            add(2, "press IDC_LIST item %d" % self.rng.randrange(reach), *moves, "release")
        add(1, 'menu "&Menu" "&About..."')
        add(0.7, 'click menu "&Menu"')
        add(0.5, 'press menu "&Menu"', 'move menu "&Menu" "&About..."', "release")
        add(0.3, 'press menu "&Menu"', 'move menu "&Menu" "&Quit"', "move IDC_LIST", "release")
        for key in ("Alt", "F10", "Alt+M"):
            add(0.7, "key " + key)
        add(1, "key Escape")
        add(1, "close")
        add(1, "key Alt+F4")
        add(0.05, 'menu "&Menu" "&Quit"')
        return choices

    def paste_text(self):
        text = self.name(1, 60)
        if self.rng.random() < 0.2:
            text += "\n" + self.name(1, 10)
        return text

    def question_choices(self, state, box):
        quit = "quit" in box["message"]
        yes = 0.1 if quit else 4  # a Yes to the quit question ends the run
        focus = state["focus"]
        choices = [(yes, ["click IDYES"]), (yes, ["key Y"]), (4, ["click IDNO"]), (4, ["key N"]),
                   (2, ["key Tab"]), (1, ["key Shift+Tab"]), (1, ["key Left"]), (1, ["key Right"])]
        choices.append((yes if focus == "IDYES" else 3, ["key Enter"]))
        choices.append((yes if focus == "IDYES" else 2, ["key Space"]))
        return choices

    def menu_choices(self, state):
        """The menu bar or its pop-up takes the keys."""
        choices = [(3, ["key Down"]), (2, ["key Up"]), (2, ["key Escape"]), (1, ["key Alt"]), (1, ["key A"]), (1, ["key M"]),
                   (0.5, ["type " + quote(self.name(1, 2, outside_edit=True))])]
        choices.append((1.5 if state["menu"] == "open" else 0.5, ["key Enter"]))
        choices.append((0.7 if state["menu"] == "open" else 0.3, ["key Space"]))
        if state["menu"] == "open":
            # The pointer over an item highlights it, for Enter or the arrows.
            choices.append((1.5, ['move menu "&Menu" "&About..."']))
            choices.append((0.5, ['move menu "&Menu" "&Quit"']))
        choices.append((0.1, ["key Q"]))
        return choices

    @staticmethod
    def about_choices():
        return [(4, ["click IDOK"]), (2, ["key Enter"]), (2, ["key Escape"]), (1, ["key Space"]),
                (1, ["close"]), (1, ["key Alt+F4"]), (1, ["key Tab"])]

    def choose(self, choices):
        total = sum(w for w, _ in choices)
        pick = self.rng.uniform(0, total)
        for weight, lines in choices:
            pick -= weight
            if pick <= 0:
                return lines
        return choices[-1][1]

    def generate(self):
        """The lines of the file and the native program's state after each step."""
        code, out, states = self.native.run(self.lines + ["dump"])
        if code != 0 or not states:
            raise RuntimeError("the native runner failed at the start:\n" + out)
        state = states[-1]
        for _ in range(self.steps):
            windows = state["windows"]
            if not windows:
                break
            active = windows[-1]
            if state.get("menu", "none") != "none":
                choices = self.menu_choices(state)
            elif "message" in active:
                choices = self.question_choices(state, active)
            elif active["caption"] == "Ranquil!":
                choices = self.main_choices(state, active)
            else:
                choices = self.about_choices()
            self.lines += self.choose(choices) + ["dump"]
            code, out, states = self.native.run(self.lines)
            if code != 0:
                raise RuntimeError("the native runner failed on a generated step:\n" + out)
            state = states[-1]
        return self.lines


def differences(native, wine, path=""):
    """The places where two states differ, as "path: native X, Wine Y"."""
    if isinstance(native, dict) and isinstance(wine, dict):
        out = []
        for key in list(native) + [k for k in wine if k not in native]:
            out += differences(native.get(key), wine.get(key),
                               "%s.%s" % (path, key) if path else key)
        return out
    if (isinstance(native, list) and isinstance(wine, list) and len(native) == len(wine)
            and all(isinstance(v, dict) for v in native + wine)):
        out = []
        for i, (a, b) in enumerate(zip(native, wine)):
            out += differences(a, b, "%s[%d]" % (path, i))
        return out
    if native == wine:
        return []
    return ["%s: native %s, Wine %s" % (path, json.dumps(native, ensure_ascii=False),
                                        json.dumps(wine, ensure_ascii=False))]


def run_seed(seed, options):
    out_dir = options["out"]
    path = os.path.join(out_dir, "seed-%d.scn" % seed)
    wine_path = os.path.join(out_dir, "seed-%d.wine.scn" % seed)
    started = time.monotonic()
    result = {"seed": seed, "steps": 0, "agreed": 0}
    log = []
    try:
        native = Native(options["native"])
        lines = Generator(seed, options["steps"], native).generate()
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        code, out, states = native.run(lines)
        log.append("--- native\n" + out)
        result["steps"] = len(states)

        # The same file for Wine, each dump carrying the state to wait for.
        wine_lines = []
        steps = []  # the input lines before each dump
        pending = []
        k = 0
        for line in lines:
            if line == "dump":
                wine_lines.append("dump " + quote(json.dumps(states[k], ensure_ascii=False,
                                                             separators=(",", ":"))))
                steps.append(pending)
                pending = []
                k += 1
            else:
                wine_lines.append(line)
                if not line.startswith("#"):
                    pending.append(line)
        with open(wine_path, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in wine_lines))
        command = [sys.executable, os.path.join(ROOT, "tests", "wine", "run-scenario"), wine_path]
        for option in ("exe", "probe", "prefix"):
            if options.get(option):
                command[2:2] = ["--" + option, options[option]]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=900, cwd=ROOT)
        wine_out = done.stdout.decode("utf-8", "replace")
        log.append("--- wine\n" + wine_out)
        wine_states = states_of(wine_out)
        for i, seen in enumerate(wine_states):
            if i >= len(states):
                break
            if seen != states[i]:
                result["divergence"] = {"step": i + 1, "input": steps[i],
                                        "before": steps[i - 1] if i else [],
                                        "differences": differences(states[i], seen)}
                break
            result["agreed"] = i + 1
        if "divergence" not in result and (done.returncode != 0 or
                                           result["agreed"] < len(states)):
            failure = [l for l in wine_out.splitlines() if ": " in l and "seed-" in l]
            result["error"] = (failure[-1] if failure else wine_out.strip().splitlines()[-1:])
    except (RuntimeError, subprocess.TimeoutExpired, OSError) as error:
        result["error"] = str(error)
    result["seconds"] = round(time.monotonic() - started, 1)
    with open(os.path.join(out_dir, "seed-%d.log" % seed), "w", encoding="utf-8") as f:
        f.write("\n".join(log))
    if os.path.exists(wine_path) and "divergence" not in result and "error" not in result:
        os.unlink(wine_path)
    return result


def describe(result):
    head = "seed %d: " % result["seed"]
    if "divergence" in result:
        d = result["divergence"]
        return (head + "diverges at step %d (%s; before it: %s)\n" % (
            d["step"], " / ".join(d["input"]), " / ".join(d["before"]) or "the start") +
            "".join("    %s\n" % line for line in d["differences"])).rstrip("\n")
    if "error" in result:
        return head + "did not run: %s" % result["error"]
    return head + "%d steps agree (%.0f s)" % (result["agreed"], result["seconds"])


def parse_seeds(text):
    if "-" in text:
        low, high = text.split("-", 1)
        return list(range(int(low), int(high) + 1))
    return [int(s) for s in text.split(",")]


def main(argv):
    options = {"seeds": "1-3", "steps": "20", "jobs": "1", "out": None,
               "native": os.path.join(ROOT, "build", "native", "ranquil-scenario"),
               "exe": None, "probe": None, "prefix": None}
    i = 0
    while i < len(argv):
        key = argv[i][2:] if argv[i].startswith("--") else None
        if key not in options or i + 1 >= len(argv):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        options[key] = argv[i + 1]
        i += 2
    seeds = parse_seeds(options["seeds"])
    options["steps"] = int(options["steps"])
    if not options["out"]:
        options["out"] = tempfile.mkdtemp(prefix="differential-")
    os.makedirs(options["out"], exist_ok=True)
    if not os.path.isfile(options["native"]):
        print("differential: the native runner is missing: %s (cmake --build --preset native)"
              % options["native"], file=sys.stderr)
        return 1

    started = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(int(options["jobs"])) as pool:
        for result in pool.map(lambda s: run_seed(s, options), seeds):
            print(describe(result), flush=True)
            results.append(result)

    agreed = [r for r in results if "divergence" not in r and "error" not in r]
    diverged = [r for r in results if "divergence" in r]
    failed = [r for r in results if "error" in r]
    summary = ["Differential run: %d seeds of %d steps, %.0f s of wall time"
               % (len(results), options["steps"], time.monotonic() - started),
               "  %d seeds agree at every step (%d steps compared in all)"
               % (len(agreed), sum(r["agreed"] for r in results)),
               "  %d seeds diverge, %d did not run" % (len(diverged), len(failed)), ""]
    summary += [describe(r) for r in diverged + failed]
    text = "\n".join(summary) + "\n"
    with open(os.path.join(options["out"], "summary.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    with open(os.path.join(options["out"], "results.json"), "w", encoding="utf-8") as f:
        json.dump(results, f, ensure_ascii=False, indent=1)
    print(text, end="")
    print("(files in %s)" % options["out"])
    return 0 if not diverged and not failed else 1
