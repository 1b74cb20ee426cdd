#!/usr/bin/env bash
# Start to first frame, keystroke to repaint and idle CPU of the desktop
# program, on an X server of its own (Xvfb, software drawing):
#
#     bash bench/startup.sh [BUILD_DIR [STARTS [KEYS]]]
#
# BUILD_DIR defaults to build/native; it is built first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/native}
starts=${2:-10}
keys=${3:-40}

[ -f "$build/build.ninja" ] || cmake --preset native -B "$build" >/dev/null
cmake --build "$build" --target ranquil ranquil_startup_probe >/dev/null

number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file"' EXIT
for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.05
done
[ -s "$number_file" ] || { echo "Xvfb did not start" >&2; exit 1; }

DISPLAY=":$(tr -d '\n' <"$number_file")" \
    "$build/bench/ranquil_startup_probe" "$build/ranquil" "$starts" "$keys"
