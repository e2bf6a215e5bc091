#!/usr/bin/env bash
# The native step of the test command: builds tests/native with clang for x86_64 Linux under
# AddressSanitizer and UndefinedBehaviorSanitizer into <build> (default build/native), runs its
# test programs with ctest, then each fuzz target once over its committed seed corpus. Any
# sanitizer report, failed test or broken fuzz property fails the step.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/native}
jobs=$(nproc)
source "$top/scripts/native-env.sh"
# The run's named semaphores, which its processes share, are removed when it ends.
export VARKO_NATIVE_SEMAPHORES=varko-native-$$
trap 'rm -f /dev/shm/sem.$VARKO_NATIVE_SEMAPHORES.*' EXIT

log="$build.log"
mkdir -p "$build"
if ! { CC=clang CXX=clang++ cmake -S "$top/tests/native" -B "$build" &&
       cmake --build "$build" -j "$jobs"; } >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "Build of native failed; the whole output is in $log"
    exit 1
fi
echo "Built native (clang, AddressSanitizer, UndefinedBehaviorSanitizer)"

ctest --test-dir "$build" -j "$jobs" --output-on-failure

# The regression run: every seed once, as libFuzzer runs a corpus before it fuzzes.
for target in "$build"/bin/fuzz_*; do
    name=${target##*/fuzz_}
    corpus=$top/tests/native/fuzz/corpus/$name
    out="$build/fuzz-$name.log"
    if ! "$target" -runs=0 "$corpus" >"$out" 2>&1; then
        tail -n 40 "$out"
        echo "Fuzz target $name failed on its corpus; the whole output is in $out"
        exit 1
    fi
    echo "Fuzz target $name: $(find "$corpus" -type f | wc -l) seeds passed"
done
