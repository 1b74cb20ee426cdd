#!/usr/bin/env python3
"""Runs a program on an X server of its own: with_xvfb.py PROGRAM [ARGS...].
The exit code is the program's; the server is stopped in any case."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_test import Desktop  # noqa: E402

desktop = Desktop()
try:
    result = subprocess.run(sys.argv[1:], env=desktop.env, timeout=120)
finally:
    desktop.stop()
sys.exit(result.returncode)
