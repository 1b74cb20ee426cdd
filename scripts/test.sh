#!/usr/bin/env bash
# Builds the programs and runs every test: the web build (WebAssembly) and
# its tests in Node.js, the native suite (with the real-platform checks under
# Wine and the desktop tests under Xvfb), then the native suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh

cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset web >/dev/null
cmake --build --preset web
ctest --preset web
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

cmake --preset native-asan >/dev/null
cmake --build --preset native-asan
ctest --preset native-asan
