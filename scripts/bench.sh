#!/usr/bin/env bash
# The benchmark, not a test: VarkoBench.exe (tests/bench) runs the built VarkoTrelmo.dll under
# wine64 against the board stand-in on a COM port pair and prints a table of medians: one
# exchange in each framing less the framing's own pause, SIU_Open with a minimal INI file and
# with every element configured beside the same lookups through GetPrivateProfileStringA, the
# processor time of idle open services, and the microseconds of an entry of the built Log.dll
# beside a raw WriteFile of as many bytes through a kept handle, with their ratio. It asserts
# nothing about time.
# Usage: bench.sh [RUNS [IDLE_SECONDS]] (default 9 runs, 5 seconds). Needs the x86_64 build and
# its wine prefix, which the test command makes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKO_BUILD_DIR:-$top/build}/x86_64
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/wineprefix/.varko-ready" ]; then
    echo "bench.sh: no x86_64 build with its wine prefix in $build; run bash scripts/test.sh" >&2
    exit 1
fi
cmake --build "$build" -j "$(nproc)" --target VarkoBench >/dev/null
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
server=/usr/lib/wine/wineserver64
"$server" -k 2>/dev/null || true
"$server" -w
"$server" -p 2>>"$build/wineserver.log"
trap '"$server" -k 2>/dev/null' EXIT
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
"$build/wine-run.sh" "$build/tests/VarkoBench.exe" "$@"
echo
echo "The library's own output: $build/tests/bench-library-output.txt"
