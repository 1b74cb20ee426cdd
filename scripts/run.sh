#!/usr/bin/env bash
# Builds the program and runs it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh

if [ -f platform/fltk/CMakeLists.txt ]; then
    cmake --preset native >/dev/null
    cmake --build --preset native --target ranquil
    exec build/native/ranquil
fi

# Until the native program exists: the Windows executable under Wine.
cmake --preset windows >/dev/null
cmake --build --preset windows
WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all exec wine build/windows/ranquil.exe
