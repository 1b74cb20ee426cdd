#!/usr/bin/env bash
# Builds the programs and runs every test: the native suite (with the
# real-platform checks under Wine, the desktop tests under Xvfb and the page
# in Chromium and Firefox), then the native suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the web build's own tests in Node.js, and
# a few seconds of each fuzz target (scripts/fuzz.sh runs them longer).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
bash scripts/install-npm.sh

cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset native >/dev/null
cmake --build --preset native
# The page first: the native suite drives it in a browser (label web).
cmake --preset web >/dev/null
cmake --build --preset web
ctest --preset native

cmake --preset native-asan >/dev/null
cmake --build --preset native-asan
ctest --preset native-asan

ctest --preset web

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz
