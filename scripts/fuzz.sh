#!/usr/bin/env bash
# Builds the fuzz targets and runs them for as long as asked:
#
#     bash scripts/fuzz.sh [SECONDS [TARGET...]]
#
# SECONDS for each target (600 when not given), all targets at once (or the
# ones named: resources rc_compiler codepage compare item_list program scenario). Each
# starts from its seed corpus in tests/fuzz/corpus/TARGET and from what
# earlier runs found, kept in build/fuzz/tests/fuzz/corpus/TARGET; an input
# that breaks a target is left in corpus/TARGET-found/ and named at the end.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(resources rc_compiler codepage compare item_list program scenario)
fi

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=build/fuzz/tests/fuzz/corpus
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    bash tests/fuzz/run-fuzzer "build/fuzz/tests/fuzz/${target}_fuzz" "tests/fuzz/corpus/$target" \
        "$work/$target" "$seconds" >"$work/$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$target.log" |
            grep -o '[0-9]*$') inputs, nothing broken"
    else
        failed=1
        echo "$target: BROKEN, see $work/$target.log"
        grep -h '^broken:\|^SUMMARY' "$work/$target.log" || true
        ls "$work/$target-found"/* 2>/dev/null || true
    fi
done
exit $failed
