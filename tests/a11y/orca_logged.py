#!/usr/bin/env python3
"""Starts the screen reader as its own launcher does, with two differences
that a test needs: its debug log (what it speaks, "SPEECH OUTPUT" lines) is
written line by line, so that it can be read while the screen reader runs,
and it neither takes the process name nor looks for other copies of itself
by that name, so that it never meets a screen reader of another session of
the same user (each test has its own buses; it is stopped by its process id).

    orca_logged.py LOG [ORCA OPTIONS ...]
"""

import runpy
import sys

LAUNCHER = "/usr/bin/orca"


def main():
    log = sys.argv.pop(1)
    launcher = runpy.run_path(LAUNCHER, run_name="orca_launcher")
    from orca import debug

    debug.debugLevel = debug.LEVEL_INFO
    debug.debugFile = open(log, "w", buffering=1)
    main_globals = launcher["main"].__globals__
    main_globals["setProcessName"] = lambda name: None
    main_globals["otherOrcas"] = lambda: []
    return launcher["main"]()


if __name__ == "__main__":
    sys.exit(main())
