#!/usr/bin/env bash
# The project's test command: installs what a fresh Debian 12 machine lacks, builds the i686
# (product) and the x86_64 targets, checks what the 32-bit binaries import and export, runs the
# native sanitizer build's tests and fuzz corpora (scripts/test-native.sh), and runs the x86_64
# test programs under wine64. Its output ends with ctest's summary; its status is ctest's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKO_BUILD_DIR:-$top/build}
jobs=$(nproc)

packages=(cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 socat googletest
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

configure_and_build() { # <name> <toolchain> <extra cmake args...>
    local name=$1 toolchain=$2; shift 2
    local log="$build/$name.log"
    mkdir -p "$build"
    if ! { cmake -S "$top" -B "$build/$name" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$toolchain" \
                 -DCMAKE_BUILD_TYPE=Release "$@" &&
           cmake --build "$build/$name" -j "$jobs"; } >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "Build of $name failed; the whole output is in $log"
        exit 1
    fi
    echo "Built $name"
}
configure_and_build i686 toolchain-i686.cmake -DVARKO_RUN_TESTS=OFF
configure_and_build x86_64 toolchain-x86_64.cmake -DVARKO_RUN_TESTS=ON

"$top/scripts/check-binaries.sh" "$build/i686" "$build/x86_64"

bash "$top/scripts/test-native.sh" "$build/native"

exec "$top/scripts/run-ctest.sh" "$build/x86_64"
