#!/usr/bin/env bash
# Instructions per move of the list sort, counted by callgrind (stable where
# times are not): for each subject, the instructions inside one sort divided
# by the moves it made, and by the messages (reads and moves) it sent.
#
#     bash bench/move_cost.sh [BUILD_DIR [N [ORDER [COMPARE]]]]
#
# BUILD_DIR defaults to build/native (built first), N to 1000, ORDER to
# random, COMPARE to strcmp.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/native}
n=${2:-1000}
order=${3:-random}
compare=${4:-strcmp}

[ -f "$build/build.ninja" ] || cmake --preset native -B "$build" >/dev/null
cmake --build "$build" --target ranquil_move_cost >/dev/null
command -v valgrind >/dev/null || { echo "valgrind is needed (scripts/packages.txt)" >&2; exit 1; }

tool="$build/bench/ranquil_move_cost"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
counts=$("$tool" "$n" "$order" "$compare" array)
moves=$(sed -n 's/^moves \([0-9]*\) reads \([0-9]*\)$/\1/p' <<<"$counts")
reads=$(sed -n 's/^moves \([0-9]*\) reads \([0-9]*\)$/\2/p' <<<"$counts")
echo "$n names, $order, $compare: $moves moves, $reads reads"
printf '%-9s %14s %12s %14s\n' subject instructions "per move" "per message"
for subject in listbox itemlist array; do
    valgrind --tool=callgrind --toggle-collect='bench::MeasuredSort*' \
        --callgrind-out-file="$out/$subject" "$tool" "$n" "$order" "$compare" "$subject" \
        >"$out/$subject.log" 2>&1
    grep -q "subject $subject sorted" "$out/$subject.log" ||
        { echo "$subject: no right order" >&2; cat "$out/$subject.log" >&2; exit 1; }
    total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/$subject")
    awk -v s="$subject" -v t="$total" -v m="$moves" -v r="$reads" \
        'BEGIN { printf "%-9s %14d %12.1f %14.1f\n", s, t, m ? t / m : 0, t / (r + 2 * m) }'
done
