#!/usr/bin/env bash
# Builds the page (the program as WebAssembly, in its folder build/page) and
# serves it on 127.0.0.1 at a free port, compressed for browsers that take
# gzip; it prints the address, then each file sent with its bytes. Ctrl+C
# stops it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
bash scripts/install-npm.sh

cmake --preset web >/dev/null
cmake --build --preset web
exec node tests/web/serve.js build/page
