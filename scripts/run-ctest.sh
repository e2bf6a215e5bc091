#!/usr/bin/env bash
# Runs ctest in a build folder (x86_64 under wine64, i686 under wine32 and qemu-user's emulator):
# sets up the build's wine prefix on first use (COM10 to COM49 lead to pseudo-terminal paths in
# <build>/ptys, which the serial tests create with socat; an i686 build's prefix gets the i386
# DLLs), keeps one wineserver running for the whole run and stops it afterwards. Arguments after
# the build folder go to ctest.
set -uo pipefail
build=$(cd "$1" && pwd)
shift  # what follows goes to ctest, such as -R '^soak\.'
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
i386_root=$(sed -n 's/^VARKO_I386_ROOT:PATH=//p' "$build/CMakeCache.txt")
"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" "$build/ptys" "$i386_root" || exit 1
"$server" -k 2>/dev/null; "$server" -w
# What the server writes itself (a dump of all its objects each time a pseudo-terminal of the
# serial tests hangs up) goes to a file of the build, not into the test output.
"$server" -p 2>>"$build/wineserver.log"
# The first program of a session starts wine's own services, which keep the standard handles they
# inherit open for as long as the server runs; start them here, on /dev/null, not under ctest. It
# is a 64-bit one in either build: a 32-bit program cannot start them, and the COM ports' links
# would then be missing.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure "$@"
status=$?
"$server" -k 2>/dev/null
exit $status
