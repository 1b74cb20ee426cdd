#!/usr/bin/env python3
"""Runs the desktop program again and again as a user would: many names
typed through XTest, then Sort List, then the quit question; each run with
its own X server, random names, a random typing speed and character type
(LANG) from its seed.

Core dumps stay on: every run has a folder of its own (the program's
working directory, where the system's "core" pattern puts a dump) with the
program's standard error. A run that does not end with exit code 1 after
the quit question, writes anything on standard error (a sanitizer build's
report too) or leaves a dump is reported with its seed and folder.

    sort_soak.py --program build/native/ranquil --metrics FONT_METRICS \\
        --runs 40 --names 200 --out DIR
"""

import argparse
import os
import random
import resource
import string
import subprocess
import sys

import desktop_test
from desktop_test import SORT, Desktop, Program, wait_for


def core_dumps_on():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def one_run(seed, names, folder):
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    desktop = Desktop()
    program = None
    try:
        # The character type decides how the toolkit's input method composes.
        env = dict(desktop.env, LANG=rng.choice(["C.UTF-8", "C"]))
        program = Program(desktop, env=env, cwd=folder, preexec_fn=core_dumps_on)
        # A carriage return types Return, as a user ends each name.
        text = "\r".join("".join(rng.choice(string.ascii_letters)
                                 for _ in range(rng.randint(1, 12))) for _ in range(names))
        subprocess.run(["xdotool", "type", "--delay", str(rng.randint(1, 15)), text + "\r"],
                       env=desktop.env, capture_output=True, timeout=30 + names)
        wait_for(lambda: any(desktop.screenshot().ink(program.row(0))), "the names in the list")
        desktop.click(*program.centre(SORT))
        # Once a key typed after the sort shows its effect, the sort is over:
        # Escape opens the quit question only when the program is idle again.
        desktop.key("Escape")
        desktop.window("Confirm")
        desktop.key("Return")
        code = program.exit_code(timeout=60)
        problem = None if code == 1 else "exit code %s" % code
    except Exception as error:  # a run that went wrong is a finding, not the end
        problem = "%s (program %s)" % (error, program and program.process.poll())
    finally:
        if program:
            program.stop()
            with open(os.path.join(folder, "stderr.txt"), "w") as f:
                f.write(getattr(program, "errors", "") or "")
        desktop.stop()
    errors = getattr(program, "errors", "") if program else ""
    if errors:
        problem = (problem or "") + " standard error: " + errors.strip().splitlines()[0]
    dumps = [f for f in os.listdir(folder) if f.startswith("core")]
    if dumps:
        problem = (problem or "") + " core dump " + " ".join(dumps)
    return problem


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--metrics", required=True)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--names", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    desktop_test.PROGRAM = os.path.abspath(args.program)
    desktop_test.METRICS = os.path.abspath(args.metrics)
    with open("/proc/sys/kernel/core_pattern") as f:
        pattern = f.read().strip()
    if pattern.startswith("|") or pattern.startswith("/"):
        print("note: the system sends core dumps to %s, not into the run folders" % pattern)
    failures = 0
    for run in range(args.runs):
        seed = args.seed + run
        folder = os.path.abspath(os.path.join(args.out, "run-%d" % seed))
        problem = one_run(seed, args.names, folder)
        print("seed %d: %s" % (seed, problem or "ok"), flush=True)
        failures += problem is not None
    print("%d of %d runs went wrong" % (failures, args.runs))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
