#!/usr/bin/env bash
# Installs the JavaScript tools of the browser tests (package.json, pinned by
# package-lock.json) with npm ci, when they are missing or the lock file has
# changed since; npm itself from the system's packages if it is missing.
# Nothing here downloads a browser: the tests drive the system's Chromium
# and firefox-esr.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v npm >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q npm
fi
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
fi
