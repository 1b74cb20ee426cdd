#!/usr/bin/env bash
# Builds the page (the program as WebAssembly, build/web) and serves it on
# 127.0.0.1 at a free port; it prints the address. Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
bash scripts/install-npm.sh

cmake --preset web >/dev/null
cmake --build --preset web
exec node tests/web/serve.js build/web
