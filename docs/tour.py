#!/usr/bin/env python3
"""Makes docs/tour.md from the scenario files in docs/tour/.

    python3 docs/tour.py [--runner RUNNER] [--check]

Runs each scenario file (in name order) with the scenario runner and its
trace on, and writes a section for it: its "## " heading, and for each step
with a comment just above it, the comment, the step and the trace lines
that the step produced (the first step also shows what came before it, the
start-up), then the lines of src/ that the step's calls came from (each
trace line ends with its place, `// src/main_dialog.cpp:65`). Without --check it writes docs/tour.md; with --check it compares
and fails, showing the difference, if docs/tour.md is not what the program
does today. RUNNER defaults to build/native/ranquil-scenario.
"""

import argparse
import difflib
import os
import re
import subprocess
import sys
import tempfile
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

INTRO = """\
# A tour of the messages

`src/` is a dialog program: it reacts to messages. What a reader of the code
cannot see is the traffic: which messages reach `MainDlgProc`, in what order,
and what the program asks of the dialog services while it handles them. This
tour shows it for a few things a user does, with the lines that
`ranquil --trace` writes (their format: `docs/trace-format.md`). A call made
inside another is indented under it; `{` opens a call that makes calls, and
`} = ` gives its result. Each line ends with its place in `src/`: where the
program made the call, or, for a call of `MainDlgProc`, where the procedure
is and the line of the `case` that handles the message. Below each block
stand those lines of `src/`, in order.

Each time the dialog is drawn again, `MainDlgProc` gets one colour message for
the dialog and one for each control; the tour shows the first and folds the
rest into one line.

This file is made by `python3 docs/tour.py` from the scenario files in
`docs/tour/`; a test checks that it matches what the program does today.
"""

COLOUR = re.compile(r"^(\s*)MainDlgProc\([^,]*, WM_CTLCOLOR")
PLACE = re.compile(r"  // (\S+):(\d+)(?:, case (\d+))?$")


def code(line):
    """A trace line without its place."""
    return PLACE.sub("", line)


def source_lines(lines):
    """The lines of src/ that the trace lines name, by file, in order: a
    call's line; a procedure's case, or its head where no case handles the
    message."""
    wanted = {}
    for line in lines:
        match = PLACE.search(line)
        if match:
            wanted.setdefault(match.group(1), set()).add(int(match.group(3) or match.group(2)))
    out = []
    for name in sorted(wanted):
        with open(os.path.join(ROOT, name), encoding="utf-8") as f:
            text = f.read().splitlines()
        out.append("// " + name)
        out += ["%4d  %s" % (n, text[n - 1]) for n in sorted(wanted[name])]
    return out


def run_trace(runner, scenario):
    """The trace of one scenario file, as lines."""
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "trace.txt")
        result = subprocess.run(
            [runner, "--trace=" + trace, scenario],
            cwd=ROOT,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
            encoding="utf-8",
        )
        if result.returncode != 0:
            sys.exit("%s failed:\n%s" % (scenario, result.stdout))
        with open(trace, encoding="cp1252") as f:
            return f.read().splitlines()


def parse(scenario):
    """The heading, and the steps in order, each with its comment."""
    heading = None
    steps = []
    comment = []
    with open(scenario, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            stripped = line.strip()
            if stripped.startswith("## "):
                heading = stripped[3:]
            elif stripped.startswith("#"):
                comment.append(stripped[1:].strip())
            elif stripped:
                steps.append((stripped, " ".join(comment)))
                comment = []
            else:
                comment = []
    return heading, steps


def lines_by_step(trace):
    """The trace lines before the first step, and those of each step."""
    before, steps = [], []
    for line in trace:
        if line.startswith("# "):
            steps.append([])
        elif steps:
            steps[-1].append(line)
        else:
            before.append(line)
    return before, steps


def fold_colours(lines):
    """Each run of colour messages: the first in full, the rest as one line."""
    out = []
    i = 0
    while i < len(lines):
        match = COLOUR.match(lines[i])
        if not match:
            out.append(lines[i])
            i += 1
            continue
        indent = match.group(1)
        calls = 0
        first = []
        while i < len(lines) and lines[i].startswith(indent + "MainDlgProc(") and COLOUR.match(lines[i]):
            call = [lines[i]]
            if code(lines[i]).endswith("{"):
                i += 1
                while i < len(lines) and not lines[i].startswith(indent + "}"):
                    call.append(lines[i])
                    i += 1
                call.append(lines[i])
            i += 1
            if calls == 0:
                first = call
            calls += 1
        out.extend(first)
        if calls > 1:
            out.append("%s... %d more colour messages, one for each control" % (indent, calls - 1))
    return out


def section(runner, scenario):
    heading, steps = parse(scenario)
    before, traced = lines_by_step(run_trace(runner, scenario))
    # The runner notes the end of the file too: what follows is its ending
    # of the program, no step's.
    if len(traced) != len(steps) + 1:
        sys.exit("%s: %d steps, but the trace notes %d" % (scenario, len(steps), len(traced)))
    text = ["## " + (heading or os.path.basename(scenario)), ""]
    for k, (step, comment) in enumerate(steps):
        if not comment:
            continue
        lines = (before if k == 0 else []) + traced[k]
        text += textwrap.wrap(comment, 78) + ["", "```", "# " + step]
        folded = fold_colours(lines)
        text += folded if lines else ["(no messages)"]
        text += ["```", ""]
        if source_lines(folded):
            text += ["```cpp"] + source_lines(folded) + ["```", ""]
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runner", default=os.path.join(ROOT, "build", "native", "ranquil-scenario"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    folder = os.path.join(HERE, "tour")
    text = INTRO.splitlines() + [""]
    for name in sorted(os.listdir(folder)):
        if name.endswith(".scn"):
            text += section(args.runner, os.path.join(folder, name))
    made = "\n".join(text).rstrip("\n") + "\n"

    target = os.path.join(HERE, "tour.md")
    if args.check:
        with open(target, encoding="utf-8") as f:
            current = f.read()
        if current != made:
            sys.stdout.writelines(
                difflib.unified_diff(
                    current.splitlines(True), made.splitlines(True), "docs/tour.md", "what the program does"
                )
            )
            print("\ndocs/tour.md is out of date: run python3 docs/tour.py")
            return 1
        print("docs/tour.md matches what the program does")
        return 0
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(made)
    return 0


if __name__ == "__main__":
    sys.exit(main())
