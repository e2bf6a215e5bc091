#!/usr/bin/env bash
# The project's test command: installs what a fresh Debian 12 machine lacks (scripts/setup.sh) and
# the 32-bit runtime (scripts/runtime32.sh), checks those two scripts with stand-ins
# (scripts/check-setup.sh, scripts/check-runtime32.sh), builds the i686 (product) and the x86_64
# targets, checks what their binaries import and export, runs the native sanitizer build's tests
# and fuzz corpora (scripts/test-native.sh), checks the demonstration's clean-up after a board
# that goes away (scripts/check-demo-end.sh), and runs the test programs of both builds: the
# x86_64 ones under wine64, the i686 ones under wine32 and qemu-user's emulator. Its output ends
# with the summary line of each ctest run; its status is non-zero when either run or one of the
# checks fails. It needs root only to install what is missing and to set up the 32-bit runtime;
# once those are in place, any user who can read the runtime runs it. SIGINT or SIGTERM ends it
# at any step (scripts/steps.sh), with the wineservers of the builds' test runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKO_BUILD_DIR:-$top/build}
jobs=$(nproc)
source "$top/scripts/steps.sh"
# A test run that is stopped leaves its build's wineserver, which runs in a session of its own.
stop_wineservers() {
    local name
    for name in x86_64 i686; do
        [ ! -d "$build/$name/wineprefix" ] ||
            WINEPREFIX=$build/$name/wineprefix /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    done
}
trap stop_wineservers EXIT

run_step "installing what the tests use (scripts/setup.sh test)" bash "$top/scripts/setup.sh" test

configure_and_build() { # <name> <toolchain> <extra cmake args...>
    local name=$1 toolchain=$2; shift 2
    local log="$build/$name.log" started=$SECONDS
    if ! { run_step "configuring the $name build" cmake -S "$top" -B "$build/$name" \
               -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release "$@" &&
           run_step "building the $name build" cmake --build "$build/$name" -j "$jobs"
         } >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "Build of $name failed; the whole output is in $log"
        exit 1
    fi
    echo "Built $name in $((SECONDS - started)) s"
}
mkdir -p "$build"
# The i686 tests need it; without it the command fails here rather than pass on 64-bit code alone.
run_step "setting up the 32-bit runtime (scripts/runtime32.sh)" "$top/scripts/runtime32.sh" \
    >"$build/runtime32.txt" || { echo "The 32-bit runtime could not be set up"; exit 1; }
i386_root=$(<"$build/runtime32.txt")
echo "32-bit runtime ready: $i386_root"

status=0
run_step "checking setup.sh (scripts/check-setup.sh)" bash "$top/scripts/check-setup.sh" || status=1
run_step "checking runtime32.sh's lock and clean-up (scripts/check-runtime32.sh)" \
    bash "$top/scripts/check-runtime32.sh" || status=1

# The i686 build is built with the product's flags, so that its tests run what ships; the x86_64
# build keeps the library's assertions. Both switch the test programs on: a build that the
# demonstration configured first has them off.
configure_and_build i686 toolchain-i686.cmake -DVARKO_BUILD_TESTS=ON -DVARKO_RUN_TESTS=ON \
    -DVARKO_I386_ROOT="$i386_root"
configure_and_build x86_64 toolchain-x86_64.cmake -DVARKO_BUILD_TESTS=ON -DVARKO_RUN_TESTS=ON \
    -DVARKO_KEEP_ASSERTIONS=ON

run_step "checking the binaries' imports and exports" "$top/scripts/check-binaries.sh" \
    "$build/i686" "$build/x86_64"

run_step "running the native sanitizer build (scripts/test-native.sh)" \
    bash "$top/scripts/test-native.sh" "$build/native"

run_step "checking the demonstration's clean-up (scripts/check-demo-end.sh)" \
    bash "$top/scripts/check-demo-end.sh" || status=1

# Runs one build's tests, its output also kept in <build>/<name>-ctest.log; ctest's status.
run_tests() { # <name>
    local name=$1 started=$SECONDS status=0
    echo "== Tests of the $name build"
    run_step "running the tests of the $name build" bash -c \
        '"$0" "$1" 2>&1 | tee "$2"; exit "${PIPESTATUS[0]}"' \
        "$top/scripts/run-ctest.sh" "$build/$name" "$build/$name-ctest.log" || status=$?
    echo "== $name tests took $((SECONDS - started)) s"
    return "$status"
}
run_tests x86_64 || status=1
run_tests i686 || status=1
summary() { # <name>: ctest's own summary line of the run, or why there is none
    grep -E 'tests passed, [0-9]+ tests? failed out of' "$build/$1-ctest.log" |
        tail -n 1 || echo "no summary (see $build/$1-ctest.log)"
}
echo "x86_64: $(summary x86_64)"
echo "i686: $(summary i686)"
exit $status
