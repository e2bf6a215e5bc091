#!/usr/bin/env bash
# Runs one fuzz target of the native build for longer: scripts/fuzz.sh TARGET MINUTES [JOBS].
# TARGET is a file name of tests/native/fuzz/ without .cpp (inireader, varko485, ...). New inputs
# go to build/native/fuzz-work/TARGET, inputs that break a property or trip a sanitizer to
# build/native/fuzz-found/TARGET/; add such an input to tests/native/fuzz/corpus/TARGET/ with the
# fix that mends it. The native build must exist (bash scripts/test-native.sh builds it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: $0 TARGET MINUTES [JOBS]" >&2
    exit 2
fi
target=$1 minutes=$2 jobs=${3:-1}
build=${VARKO_NATIVE_BUILD:-$top/build/native}
program=$build/bin/fuzz_$target
if [ ! -x "$program" ]; then
    echo "no fuzz target $program; build it with scripts/test-native.sh" >&2
    exit 2
fi
source "$top/scripts/native-env.sh"
work=$build/fuzz-work/$target found=$build/fuzz-found/$target
mkdir -p "$work" "$found"
# Several jobs write their logs as fuzz-<n>.log into the working folder: one of the target's own.
cd "$work/.."
parallel=()
if [ "$jobs" -gt 1 ]; then
    parallel=(-jobs="$jobs" -workers="$jobs")
    mkdir -p "$target-logs" && cd "$target-logs"
fi
# libFuzzer writes new inputs into the first folder only, so the committed corpus stays as it is.
exec "$program" -max_total_time=$((minutes * 60)) -print_final_stats=1 "${parallel[@]}" \
    -artifact_prefix="$found/" "$work" "$top/tests/native/fuzz/corpus/$target"
