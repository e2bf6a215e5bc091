#!/usr/bin/env bash
# Installs with apt-get the Debian 12 packages that one of the project's commands uses and the
# machine lacks: "demo" those of the demonstration (scripts/demo.sh: cmake, make, the mingw-w64
# compilers and binutils, wine64, socat), "test" those of the test command (scripts/test.sh: the
# demonstration's and GoogleTest, clang with its sanitizer runtimes, procps). When something is
# missing it runs apt-get update first; when nothing is, it installs and prints nothing. Installing
# needs root: without it, it names what is missing and the command that installs it, and fails.
# A step that fails is named, with why. The 32-bit runtime is scripts/runtime32.sh's work.
# Usage: setup.sh demo|test
set -euo pipefail

demo_packages=(cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
               binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 socat)
test_packages=("${demo_packages[@]}" googletest clang libclang-rt-14-dev procps)

fail() { echo "setup.sh: $1 failed: $2" >&2; exit 1; }

case ${1:-} in
    demo) packages=("${demo_packages[@]}") ;;
    test) packages=("${test_packages[@]}") ;;
    *) echo "Usage: setup.sh demo|test" >&2; exit 1 ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || status=''
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

install_command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh: missing: ${missing[*]}" >&2
    echo "setup.sh: installing them needs root; as root, run: $install_command" >&2
    exit 1
fi

log=$(mktemp 2>&1) || fail "making a temporary file for apt-get's output" "$log"
trap 'rm -f "$log"' EXIT
started=$SECONDS
echo "Installing: ${missing[*]}"
apt-get update -qq >"$log" 2>&1 || fail "apt-get update" "$(tail -n 3 "$log")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >"$log" 2>&1 || fail "installing ${missing[*]}" "$(tail -n 3 "$log")"
echo "Installed in $((SECONDS - started)) s"
