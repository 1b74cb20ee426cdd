#!/usr/bin/env bash
# Builds both programs and runs every test: the native suite (with the
# real-platform checks under Wine and the desktop tests under Xvfb), then the
# native suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the web build's own tests in Node.js.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh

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
