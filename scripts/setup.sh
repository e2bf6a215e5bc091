#!/usr/bin/env bash
# Installs with apt-get the Debian 12 packages that one of the project's commands uses and the
# machine lacks: "demo" those of the demonstration (scripts/demo.sh: cmake, make, the mingw-w64
# compilers and binutils, wine64, socat), "test" those of the test command (scripts/test.sh: the
# demonstration's and GoogleTest, clang with its sanitizer runtimes, procps). When something is
# missing it runs apt-get update first; when nothing is, it installs and prints nothing. Installing
# needs root: without it, it names what is missing and the command that installs it, and fails.
# A step that fails is named, with why; a failed install shows what apt-get update said too (an
# archive that cannot be reached is only a warning there). While another apt-get or dpkg holds
# apt's lock, it waits for it up to 5 minutes. SIGINT or SIGTERM ends it at any step
# (scripts/steps.sh); the install itself, whose dpkg must not be cut off, is waited for. The
# 32-bit runtime is scripts/runtime32.sh's work.
# Usage: setup.sh demo|test
set -euo pipefail
source "$(dirname "$0")/steps.sh"

demo_packages=(cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
               binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 socat)
test_packages=("${demo_packages[@]}" googletest clang libclang-rt-14-dev procps)

fail() { echo "setup.sh: $1 failed: $2" >&2; exit 1; }

case ${1:-} in
    demo) packages=("${demo_packages[@]}") ;;
    test) packages=("${test_packages[@]}") ;;
    *) echo "Usage: setup.sh demo|test" >&2; exit 1 ;;
esac

# Sets missing to the packages that are not installed.
find_missing() {
    local p status
    missing=()
    for p in "${packages[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || status=''
        # The state is the status's last word ("install ok installed", "hold ok installed").
        [ "${status##* }" = installed ] || missing+=("$p")
    done
}
find_missing
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

install_command="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh: missing: ${missing[*]}" >&2
    echo "setup.sh: installing them needs root; as root, run: $install_command" >&2
    exit 1
fi

# Set-ups take turns through a lock on apt's folder (its open handle; apt's own locks are of
# another kind); one that waited installs only what the other left missing.
exec {lock}</var/lib/apt || fail "opening /var/lib/apt for its lock" "it could not be opened"
if ! flock -n "$lock"; then
    echo "setup.sh: waiting for another set-up, which holds the lock on /var/lib/apt"
    run_step "waiting for another set-up to end" flock "$lock" ||
        fail "taking the lock on /var/lib/apt" "flock failed"
    find_missing
    [ ${#missing[@]} -gt 0 ] || exit 0
fi
logs=$(mktemp -d 2>&1) || fail "making a temporary folder for apt-get's output" "$logs"
trap 'rm -rf "$logs"' EXIT
# The end of the install's output, after all that apt-get update said.
install_failed() {
    local said
    said=$(tail -n 3 "$logs/install.log")
    [ ! -s "$logs/update.log" ] || said+=$'\n'"apt-get update had said:"$'\n'"$(cat "$logs/update.log")"
    fail "installing ${missing[*]}" "$said"
}
lock_wait=300
install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends
         -o "DPkg::Lock::Timeout=$lock_wait")
started=$SECONDS
echo "Installing: ${missing[*]} (while another apt-get or dpkg holds apt's lock, this waits" \
     "for it, up to $lock_wait s)"
run_step "reading the package lists (apt-get update)" apt-get update -qq >"$logs/update.log" 2>&1 ||
    fail "apt-get update" "$(tail -n 3 "$logs/update.log")"
# The download can be stopped at any point; the install from the downloaded files is waited for.
run_step "downloading ${missing[*]}" "${install[@]}" --download-only "${missing[@]}" \
    >"$logs/install.log" 2>&1 || install_failed
run_step --wait "installing ${missing[*]}" "${install[@]}" "${missing[@]}" \
    >>"$logs/install.log" 2>&1 || install_failed
echo "Installed in $((SECONDS - started)) s"
