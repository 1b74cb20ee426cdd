#!/usr/bin/env bash
# Steps through MainDlgProc with gdb in batch mode, as the README shows: the
# debug build (preset native-debug, built here if need be) of the scenario
# runner adds one name, and gdb stops at the Add command's case
# (src/main_dialog.cpp:64), steps over its lines and prints the name read.
#
#     bash tests/debugger/step_main_dialog.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build/native-debug}
command -v gdb >/dev/null || { echo "gdb is needed (scripts/packages.txt)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || cmake --preset native-debug -B "$build" >/dev/null
cmake --build "$build" --target ranquil-scenario >/dev/null

out=$(gdb -q -batch -x tests/debugger/step_main_dialog.gdb \
    --args "$build/ranquil-scenario" tests/debugger/add_in_gdb.scn 2>&1)
fail() {
    echo "step_main_dialog: $1" >&2
    echo "--- gdb said:" >&2
    echo "$out" >&2
    exit 1
}
# The breakpoint on the case, in the dialog procedure, called by the dialog
# manager with the Add button's command.
grep -q 'Breakpoint 1 at .*: file .*src/main_dialog.cpp, line 6[45]' <<<"$out" || fail "no breakpoint on the case"
grep -q 'MainDlgProc (hDlg=.*msg=273' <<<"$out" || fail "no stop in MainDlgProc with WM_COMMAND"
# Stepped over GetDlgItemTextA: the buffer holds the name typed.
grep -q '^szName: Bob$' <<<"$out" || fail "szName is not the name typed"
grep -q 'SendDlgItemMessageA(hDlg, IDC_LIST, LB_ADDSTRING' <<<"$out" || fail "next did not reach the line that adds it"
# And the program ran on to its end, the scenario passed.
grep -q 'exited normally\|exited with code 0' <<<"$out" || fail "the program did not finish"
echo "gdb stopped at the Add command's case, stepped over its lines and read \"Bob\""
