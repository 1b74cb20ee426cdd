#!/usr/bin/env bash
# Builds the programs and runs every test: the native suite (with the
# real-platform checks under Wine, the desktop tests under Xvfb and the page
# in Chromium), then the native suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
bash scripts/install-npm.sh

cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset web >/dev/null
cmake --build --preset web
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

cmake --preset native-asan >/dev/null
cmake --build --preset native-asan
ctest --preset native-asan
