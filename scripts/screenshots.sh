#!/usr/bin/env bash
# Makes the README's screenshots: docs/native.png (build/native/ranquil),
# docs/wine.png (build/windows/ranquil.exe under Wine) and, side by side,
# docs/screenshots.png. Each program runs on an X server of its own and gets
# the same input: three names typed and added.
#
#     bash scripts/screenshots.sh [NATIVE_BUILD_DIR WINDOWS_BUILD_DIR]
#
# The build directories default to the presets' own, build/native and
# build/windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
native_dir=${1:-build/native}
windows_dir=${2:-build/windows}

bash scripts/install-deps.sh

cmake --preset native -B "$native_dir" >/dev/null
cmake --build "$native_dir" --target ranquil
cmake --preset windows -B "$windows_dir" >/dev/null
cmake --build "$windows_dir"
mkdir -p docs

python3 - "$native_dir/ranquil" "$windows_dir/ranquil.exe" docs <<'EOF'
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "wine"))
import winelab  # an X server of our own, and Wine in a private prefix

native, exe, out = sys.argv[1:4]
NAMES = ["Charlie", "alpha", "Delta"]


def wait_for(condition, what, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            sys.exit("screenshots: timed out waiting for " + what)
        time.sleep(0.1)


def xdotool(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True,
                          text=True, timeout=30).stdout


def drive_and_shoot(env, target):
    window = wait_for(lambda: xdotool(env, "search", "--onlyvisible", "--name", "^Ranquil!$")
                      .split(), "the main window")[0]
    time.sleep(1)
    xdotool(env, "windowfocus", "--sync", window)
    for name in NAMES:
        # One character at a time: Wine drops characters typed faster.
        for char in name:
            xdotool(env, "type", char)
            time.sleep(0.06)
        xdotool(env, "key", "Return")
        time.sleep(0.5)
    xdotool(env, "mousemove", "0", "0")
    time.sleep(1)
    subprocess.run(["import", "-window", window, target], env=env, check=True, timeout=30)


# The native program.
x = winelab.XServer()
process = None
try:
    env = dict(os.environ, DISPLAY=x.display)
    process = subprocess.Popen([native], env=env)
    drive_and_shoot(env, os.path.join(out, "native.png"))
finally:
    if process and process.poll() is None:
        process.terminate()
        process.wait()
    x.stop()

# The Windows program under Wine, which draws its own frame and caption.
session = winelab.Session()
try:
    session.wine([exe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    drive_and_shoot(session.env, os.path.join(out, "wine.png"))
finally:
    session.stop()
EOF

# Side by side, top-aligned, on the dialog's grey, with a caption under each.
convert \
    \( docs/native.png -bordercolor black -border 1 -background "#c0c0c0" -gravity south -splice 0x24 \
       -font Liberation-Sans -pointsize 13 -annotate +0+4 "native: build/native/ranquil" \) \
    \( docs/wine.png -bordercolor black -border 1 -background "#c0c0c0" -gravity south -splice 0x24 \
       -font Liberation-Sans -pointsize 13 -annotate +0+4 "Wine: build/windows/ranquil.exe" \) \
    -background "#c0c0c0" -gravity north +smush 16 -bordercolor "#c0c0c0" -border 8 \
    docs/screenshots.png
echo "docs/native.png, docs/wine.png and docs/screenshots.png written"
