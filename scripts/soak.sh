#!/usr/bin/env bash
# The soak and fault runs of VarkoTrelmo.dll in their long form, for a person: the soak tests of
# tests/soak under wine64 against the board stand-in, with more open/close cycles, more rounds of
# commands in each of the four processes and more times the board goes away than the test command
# runs. Usage: soak.sh [CYCLES [ROUNDS [OUTAGES]]], by default 5000 cycles, 300 rounds and 20
# outages (the test command: 1000, 10 and 2). Builds what the x86_64 build of the test command
# lacks first; prints what each test measured and its outcome.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKO_BUILD_DIR:-$top/build}/x86_64
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "soak.sh: no x86_64 build in $build; run bash scripts/test.sh first" >&2
    exit 1
fi
export VARKO_SOAK_CYCLES=${1:-5000} VARKO_SOAK_ROUNDS=${2:-300} VARKO_SOAK_OUTAGES=${3:-20}
cmake --build "$build" -j "$(nproc)" --target test_soak VarkoTrelmo log_standin >/dev/null
log=$build/soak.log
echo "Soak: $VARKO_SOAK_CYCLES cycles, $VARKO_SOAK_ROUNDS rounds," \
     "$VARKO_SOAK_OUTAGES outages; output in $log"
status=0
"$top/scripts/run-ctest.sh" "$build" -R '^soak\.' -V >"$log" 2>&1 || status=$?
grep -E '^[0-9]+: (after|interrupted|board gone)|Test +#|tests passed|Failure' "$log" || true
exit $status
