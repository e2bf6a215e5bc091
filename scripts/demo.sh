#!/usr/bin/env bash
# The library's main job, shown end to end: a stand-in for the terminal's application
# (VarkoTerminal.exe) loads VarkoTrelmo.dll, opens a service and runs its commands against the
# board stand-in (VarkoBoard.exe) on the far end of a pseudo-terminal pair. By default it runs the
# build that ships, i686, under wine32 and qemu-user's emulator (set up by scripts/runtime32.sh
# when missing); --target x86_64 runs the 64-bit build under wine64. Installs the packages it uses
# when missing (scripts/setup.sh) and builds what is missing of the target's build first. Prints
# the application's output, then the log file that Log.dll wrote and the files that hold the
# library's standard error and the board's output. Its status is the application's, or 1 with the
# reason when a step of its own fails; every process it started is gone when it ends. Ctrl-C or
# SIGTERM at any step ends it, naming the step, with status 130 or 143. A second demonstration of
# the same build waits until the first has ended.
# --board-requests N ends the board stand-in after N requests, to show a board that goes away.
# Usage: demo.sh [--target i686|x86_64] [--protocol Varko485|VarkoDireto] [--board-requests N]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/steps.sh
source "$top/scripts/steps.sh"
target=i686
protocol=Varko485
board_requests=''
board_limited=0

usage() { sed -n '2,14s/^# \{0,1\}//p' "$0"; }
fail() { echo "demo.sh: $*" >&2; exit 1; }
while [ $# -gt 0 ]; do
    case $1 in
        --protocol) protocol=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --target) target=${2:-}; shift $(($# > 1 ? 2 : 1)) ;;
        --board-requests) board_requests=${2:-}; board_limited=1; shift $(($# > 1 ? 2 : 1)) ;;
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
if [ "$board_limited" = 1 ]; then
    case $board_requests in
        ''|*[!0-9]*|0*) fail "--board-requests takes a number from 1 up" ;;
    esac
fi
build=${VARKO_BUILD_DIR:-$top/build}/$target
demo=$build/demo
said=$(mkdir -p "$demo" 2>&1) ||
    fail "making the build's folder $demo failed: $said (for a clone that cannot be written," \
         "VARKO_BUILD_DIR=<folder> puts the builds elsewhere)"

# One demonstration of a build at a time: the build, its wine prefix, its pty pair, app/ and the
# Logs folder are the build's. A second one waits for the first through a lock on $demo, taken
# before it touches any of them. No process that the script starts holds the lock's descriptor
# (each step closes it), so that nothing left behind by a run keeps the lock from later ones.
exec {lock}<"$demo"
if ! flock -n "$lock"; then
    echo "demo.sh: another demonstration of this build runs ($demo); waiting for it to end" >&2
    run_step "waiting for the other demonstration of $build to end" flock "$lock"
fi

# Stops what the script started, whichever of it has ended already: the board stand-in, socat,
# and the prefix's wineserver with every wine process of the prefix (wine's own services, and the
# application when the script is stopped while it runs). Waits for each to be gone. It changes
# nothing of the script's status. It runs at every end, an interrupt's too (steps.sh exits then),
# and says nothing: not even the shell's line about the board that wineserver -k killed.
server=/usr/lib/wine/wineserver64
prefix='' socat_pid='' board_pid=''
stop_child() { # <pid, or empty for one that was not started>
    [ -n "$1" ] || return 0
    kill "$1" || true
    wait "$1" || true
}
stop_server() { # <wineserver64 option>
    [ -z "$prefix" ] || WINEPREFIX=$prefix "$server" "$1" || true
}
cleanup() {
    stop_server -k
    stop_child "$board_pid"
    stop_child "$socat_pid"
    stop_server -w
}
trap 'cleanup 2>/dev/null' EXIT

# Runs <command...> as the step named (run_step), its standard output and error appended to
# <file>. The redirection is the step's own, so that the message of an interrupt still reaches
# the terminal; the lock's descriptor is closed for it.
logged_step() { # <what the step does> <file> <command...>
    run_step "$1" bash -c 'exec "${@:2}" >>"$1" 2>&1' _ "$2" "${@:3}" {lock}>&-
}
# Waits as the step named, for up to <seconds>, until the shell condition holds of <file> ($1).
await() { # <what the step does> <seconds> <condition> <file>
    run_step "$1" timeout "$2" bash -c "until $3; do sleep 0.05; done" _ "$4" {lock}>&-
}

run_step "installing the packages it uses (scripts/setup.sh demo)" \
         bash "$top/scripts/setup.sh" demo {lock}>&- ||
    fail "the packages it uses could not be installed"
# The program that runs a Windows program of the target's build.
i386_root=''
wine=/usr/lib/wine/wine64
if [ "$target" = i686 ]; then
    run_step "setting up the 32-bit runtime (scripts/runtime32.sh)" "$top/scripts/runtime32.sh" \
             >"$demo/i386-root.txt" {lock}>&- ||
        fail "the 32-bit runtime could not be set up"
    i386_root=$(<"$demo/i386-root.txt")
    wine=$i386_root/usr/lib/wine/wine
    export QEMU_LD_PREFIX=$i386_root
fi

# A build folder of its own leaves the test programs out (they need GoogleTest); one that the test
# command configured is built as it is.
: >"$demo/build.log"
if [ ! -f "$build/CMakeCache.txt" ]; then
    logged_step "configuring the $target build" "$demo/build.log" \
                cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-$target.cmake" \
                -DCMAKE_BUILD_TYPE=Release -DVARKO_BUILD_TESTS=OFF ||
        { tail -n 30 "$demo/build.log"; fail "configuring failed ($demo/build.log)"; }
fi
logged_step "building the $target build" "$demo/build.log" \
            cmake --build "$build" -j "$(nproc)" \
            --target VarkoTrelmo log_standin VarkoBoard VarkoTerminal ||
    { tail -n 30 "$demo/build.log"; fail "building failed ($demo/build.log)"; }

# A prefix of the demonstration's own, so that nothing the tests left in C:\Varko\VarkoAPI\ of
# theirs takes the place of the demonstration's INI file or log library.
prefix=$demo/wineprefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
ptys=$demo/ptys
run_step "setting up the wine prefix (scripts/wine-prefix.sh)" \
         "$top/scripts/wine-prefix.sh" "$WINEPREFIX" "$ptys" "$i386_root" {lock}>&- ||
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

: >"$demo/wineserver.txt"
logged_step "starting the wineserver" "$demo/wineserver.txt" "$server" -p ||
    fail "starting the wineserver failed ($demo/wineserver.txt)"
# A 64-bit program first: it starts wine's own services, which make the COM ports' links and
# which a 32-bit program cannot start.
logged_step "starting wine's services" /dev/null /usr/lib/wine/wine64 cmd /c exit ||
    fail "starting wine's services (wine64 cmd /c exit) failed"
rm -f "$ptys/com10" "$ptys/com11"
socat pty,raw,echo=0,link="$ptys/com10" pty,raw,echo=0,link="$ptys/com11" 2>"$demo/socat.txt" \
      {lock}>&- &
socat_pid=$!
await "waiting for socat's pseudo-terminal pair" 5 '[ -e "$1/com10" ] && [ -e "$1/com11" ]' \
      "$ptys" || fail "socat made no pseudo-terminal pair ($demo/socat.txt)"

board_output=$demo/board.txt
(cd "$demo" && exec "$wine" "$build/standins/Board/VarkoBoard.exe" --port COM11 \
     --protocol "$protocol" --state "$(windows_path "$demo/board-state.txt")" --seconds 120 \
     ${board_requests:+--requests "$board_requests"}) \
    >"$board_output" 2>&1 {lock}>&- &
board_pid=$!
await "starting the board stand-in" 10 'grep -q serving "$1" 2>/dev/null' "$board_output" ||
    { cat "$board_output"; fail "the board stand-in did not start"; }

stderr_file=$demo/library-stderr.txt
echo "== VarkoTerminal.exe, service SIU1, $protocol framing, COM10 <-> board stand-in on COM11"
format=$("$target-w64-mingw32-objdump" -f "$app/VarkoTrelmo.dll" | sed -n 's/.*file format //p')
echo "== build: $target (VarkoTrelmo.dll and Log.dll in $format), run under $wine"
# In a step, the terminal's Ctrl-C reaches the script alone, which ends with 130: wine would end
# the application with status 0 on it.
status=0
run_step "running the terminal stand-in VarkoTerminal.exe" \
         bash -c 'cd "$1" && exec "$2" VarkoTerminal.exe SIU1 2>"$3"' _ "$app" "$wine" "$stderr_file" \
         {lock}>&- || status=$?
echo "== end of VarkoTerminal.exe output (exit status $status)"
kill -0 "$board_pid" 2>/dev/null ||
    echo "demo.sh: the board stand-in ended before the terminal stand-in; its output: $board_output"

log_file=$(ls -t "$logs"/*.log 2>/dev/null | head -n 1) || log_file=''
echo "Log file written by Log.dll: ${log_file:-none (see $logs)}"
echo "Library's standard error ($(wc -l <"$stderr_file") lines): $stderr_file"
echo "Board stand-in's output: $board_output"
echo "Files the application ran with: $app"
exit $status
