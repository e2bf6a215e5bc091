#!/usr/bin/env bash
# The library's main job, shown end to end: a stand-in for the terminal's application
# (VarkoTerminal.exe) loads VarkoTrelmo.dll, opens a service and runs its commands against the
# board stand-in (VarkoBoard.exe) on the far end of a pseudo-terminal pair. By default it runs the
# build that ships, i686, under wine32 and qemu-user's emulator (set up by scripts/runtime32.sh
# when missing); --target x86_64 runs the 64-bit build under wine64. Installs the packages it uses
# when missing (scripts/setup.sh) and builds what is missing of the target's build first. Prints
# the application's output, then the log file that Log.dll wrote and the files that hold the
# library's standard error and the board's output. Its status is the application's, or 1 with the
# reason when a step of its own fails; every process it started is gone when it ends.
# --board-requests N ends the board stand-in after N requests, to show a board that goes away.
# Usage: demo.sh [--target i686|x86_64] [--protocol Varko485|VarkoDireto] [--board-requests N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=i686
protocol=Varko485
board_requests=''

usage() { sed -n '2,12s/^# \{0,1\}//p' "$0"; }
fail() { echo "demo.sh: $*" >&2; exit 1; }
while [ $# -gt 0 ]; do
    case $1 in
        --protocol) protocol=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --target) target=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --board-requests) board_requests=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --help) usage; exit 0 ;;
        *) usage >&2; fail "unknown argument $1" ;;
    esac
done
case $protocol in
    Varko485|VarkoDireto) ;;
    *) fail "--protocol takes Varko485 or VarkoDireto" ;;
esac
case $target in
    i686|x86_64) ;;
    *) fail "--target takes i686 or x86_64" ;;
esac
case $board_requests in
    '') ;;
    *[!0-9]*|0*) fail "--board-requests takes a number from 1 up" ;;
esac
build=${VARKO_BUILD_DIR:-$top/build}/$target
bash "$top/scripts/setup.sh" demo || fail "the packages it uses could not be installed"
# The program that runs a Windows program of the target's build.
i386_root=''
wine=/usr/lib/wine/wine64
if [ "$target" = i686 ]; then
    i386_root=$("$top/scripts/runtime32.sh") || fail "the 32-bit runtime could not be set up"
    wine=$i386_root/usr/lib/wine/wine
    export QEMU_LD_PREFIX=$i386_root
fi

demo=$build/demo
mkdir -p "$demo"
# A build folder of its own leaves the test programs out (they need GoogleTest); one that the test
# command configured is built as it is.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-$target.cmake" \
          -DCMAKE_BUILD_TYPE=Release -DVARKO_BUILD_TESTS=OFF >"$demo/build.log" 2>&1 ||
        { tail -n 30 "$demo/build.log"; fail "configuring failed ($demo/build.log)"; }
fi
cmake --build "$build" -j "$(nproc)" --target VarkoTrelmo log_standin VarkoBoard VarkoTerminal \
      >>"$demo/build.log" 2>&1 ||
    { tail -n 30 "$demo/build.log"; fail "building failed ($demo/build.log)"; }

# A prefix of the demonstration's own, so that nothing the tests left in C:\Varko\VarkoAPI\ of
# theirs takes the place of the demonstration's INI file or log library.
export WINEPREFIX=$demo/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
server=/usr/lib/wine/wineserver64
ptys=$demo/ptys
"$top/scripts/wine-prefix.sh" "$WINEPREFIX" "$ptys" "$i386_root" ||
    fail "setting up the wine prefix $WINEPREFIX failed"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# What a terminal ships: the application, VarkoTrelmo.dll, Log.dll and VarkoTrelmo.ini together.
app=$demo/app
rm -rf "$app"
mkdir -p "$app"
cp "$build/VarkoTrelmo.dll" "$build/Log.dll" "$build/standins/Terminal/VarkoTerminal.exe" "$app/"
logs=$WINEPREFIX/drive_c/Varko/Logs
rm -rf "$logs"
mkdir -p "$logs"
sed "s/@PROTOCOL@/$protocol/" "$top/scripts/demo/VarkoTrelmo.ini" >"$app/VarkoTrelmo.ini"
cp "$top/scripts/demo/board-state.txt" "$demo/board-state.txt"

# Stops what the script started, whichever of it has ended already: the board stand-in, socat,
# and the prefix's wineserver with every wine process of the prefix (wine's own services, and the
# application when the script is stopped while it runs). Waits for each to be gone. It changes
# nothing of the script's status.
socat_pid='' board_pid=''
stop_child() { # <pid, or empty for one that was not started>
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    "$server" -k 2>/dev/null || true
    stop_child "$board_pid"
    stop_child "$socat_pid"
    "$server" -w 2>/dev/null || true
}
trap cleanup EXIT

"$server" -p >"$demo/wineserver.txt" 2>&1 ||
    fail "starting the wineserver failed ($demo/wineserver.txt)"
# A 64-bit program first: it starts wine's own services, which make the COM ports' links and
# which a 32-bit program cannot start.
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 ||
    fail "starting wine's services (wine64 cmd /c exit) failed"
rm -f "$ptys/com10" "$ptys/com11"
socat pty,raw,echo=0,link="$ptys/com10" pty,raw,echo=0,link="$ptys/com11" 2>"$demo/socat.txt" &
socat_pid=$!
for _ in $(seq 100); do [ -e "$ptys/com10" ] && [ -e "$ptys/com11" ] && break; sleep 0.05; done
[ -e "$ptys/com10" ] && [ -e "$ptys/com11" ] ||
    fail "socat made no pseudo-terminal pair ($demo/socat.txt)"

board_output=$demo/board.txt
(cd "$demo" && exec "$wine" "$build/standins/Board/VarkoBoard.exe" --port COM11 \
     --protocol "$protocol" --state "$(windows_path "$demo/board-state.txt")" --seconds 120 \
     ${board_requests:+--requests "$board_requests"}) \
    >"$board_output" 2>&1 &
board_pid=$!
for _ in $(seq 200); do grep -q serving "$board_output" 2>/dev/null && break; sleep 0.05; done
grep -q serving "$board_output" || { cat "$board_output"; fail "the board stand-in did not start"; }

stderr_file=$demo/library-stderr.txt
echo "== VarkoTerminal.exe, service SIU1, $protocol framing, COM10 <-> board stand-in on COM11"
format=$("$target-w64-mingw32-objdump" -f "$app/VarkoTrelmo.dll" | sed -n 's/.*file format //p')
echo "== build: $target (VarkoTrelmo.dll and Log.dll in $format), run under $wine"
status=0
(cd "$app" && "$wine" VarkoTerminal.exe SIU1 2>"$stderr_file") || status=$?
echo "== end of VarkoTerminal.exe output (exit status $status)"
kill -0 "$board_pid" 2>/dev/null ||
    echo "demo.sh: the board stand-in ended before the terminal stand-in; its output: $board_output"

log_file=$(ls -t "$logs"/*.log 2>/dev/null | head -n 1) || log_file=''
echo "Log file written by Log.dll: ${log_file:-none (see $logs)}"
echo "Library's standard error ($(wc -l <"$stderr_file") lines): $stderr_file"
echo "Board stand-in's output: $board_output"
echo "Files the application ran with: $app"
exit $status
