#!/usr/bin/env bash
# The list sort in the web build (in Node.js) beside the native build: the
# time SortList takes for 1,000 and 4,000 names in reverse order, ascending,
# ignoring case and exactly, and the ratio web / native. Not a test: a
# figure for the record (about a minute).
#   bash scripts/sort-timing.sh [SIZE...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake --preset native >/dev/null
cmake --build --preset native --target sort_timing >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web --target sort_timing >/dev/null

build/native/tests/sort/sort_timing "$@" >build/native/sort_timing.txt
node build/web/tests/sort/sort_timing.js "$@" >build/web/sort_timing.txt

# Both print the same lines in the same order: mode, names, milliseconds.
printf '%-18s %6s %12s %12s %7s\n' mode names native/ms web/ms ratio
paste -d ' ' build/native/sort_timing.txt build/web/sort_timing.txt |
    awk '{printf "%-18s %6s %12.1f %12.1f %6.2fx\n", $1, $2, $3, $6, $6 / $3}'
