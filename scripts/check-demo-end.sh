#!/usr/bin/env bash
# Checks the demonstration's clean-up (scripts/demo.sh) in the ways that a run ends early, for
# each build named (default: i686, the build that ships, then x86_64, which costs a few seconds):
#   board-ends   the board stand-in ends after one request: the output says that it ended and
#                that SIU_SetIndicator is skipped (without SIU_GetDeviceInfo no indicator is
#                known), and the run's status is the terminal stand-in's;
#   step-fails   a step of the script fails before the terminal stand-in runs: the board stand-in
#                cannot start, since the socat that this check puts first on PATH leaves a plain
#                file where the board's end of the pty pair should be (demo.sh itself is run as
#                it is); the status is 1 and the output says that the board did not start;
#   interrupted  SIGINT to the run's process group (a terminal's Ctrl-C) while the terminal
#                stand-in runs: the status is 130, a line says that the run was interrupted there,
#                and no exit status of the terminal stand-in is reported.
# In each, a process that the run started and left behind is a failure (each is named, then
# ended). The run's processes are told apart from all others by a variable of their environment
# that only this check sets; that the variable reaches them is checked too (a wineserver64 of the
# run must be seen while it runs), since the check could not see them otherwise. A run that has
# not ended within its time limit is stopped and fails, naming what was left; the check stops
# there, since the runs after it would hang the same way.
# Usage: check-demo-end.sh [i686|x86_64]...
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- i686 x86_64
limit=240 # seconds that a run may take; the first run of a build may build it
grace=20  # seconds that a run stopped at its limit has for its own clean-up
mark=VARKO_DEMO_CHECK=$$.$RANDOM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/socat" <<'EOF'
#!/usr/bin/env bash
# socat of the step-fails case: makes the pair that it is asked for, but with the link of its
# second end elsewhere and a plain file in that link's place, which the board stand-in cannot
# open as a serial port.
: >"${2#*link=}"
exec /usr/bin/socat "$1" "$2.elsewhere" "${@:3}"
EOF
chmod +x "$work/bin/socat"

# The process ids whose environment holds the mark, one a line.
marked_pids() {
    { grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null || true; } |
        sed 's|^/proc/||; s|/environ$||'
}
# Each process id read, as "<pid> <command line>" (builtins only: it runs many times a second).
describe() {
    local pid parts
    while read -r pid; do
        mapfile -d '' -t parts 2>/dev/null <"/proc/$pid/cmdline" || continue
        echo "$pid ${parts[*]}"
    done
}

# Runs one case; prints what it found and returns 1 when something failed, 2 when the run had to
# be stopped at its time limit.
check_case() { # <target> <case>
    local target=$1 name=$2 output=$work/$1-$2.txt seen=$work/$1-$2.seen
    local path=$PATH args=(--target "$target") problems=() started=$SECONDS
    local status=0 interrupted=0 timed_out=0 left left_pid pid
    case $name in
        board-ends) args+=(--board-requests 1) ;;
        step-fails) path=$work/bin:$PATH ;;
    esac
    : >"$seen"
    # In a session of its own with SIGINT at its default, as a terminal runs it: a script started
    # in the background starts with SIGINT ignored.
    PATH=$path setsid env --default-signal=INT "$mark" bash "$top/scripts/demo.sh" "${args[@]}" \
        >"$output" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        marked_pids | describe >>"$seen"
        if [ "$name" = interrupted ] && [ "$interrupted" = 0 ] &&
               grep -q 'VarkoTerminal\.exe' "$seen"; then
            kill -INT -- "-$pid"
            interrupted=1
        fi
        if [ $((SECONDS - started)) -ge "$limit" ]; then
            timed_out=1
            problems+=("the run had not ended after $limit s; it was sent SIGTERM")
            kill -TERM -- "-$pid" 2>/dev/null || true
            for _ in $(seq $((grace * 10))); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            break
        fi
        sleep 0.1
    done

    left=$(marked_pids | describe)
    if [ -n "$left" ]; then
        problems+=("processes that the run started are still running:"$'\n'"$left")
        while read -r left_pid _; do
            kill -KILL "$left_pid" 2>/dev/null || true
        done <<<"$left"
    fi
    wait "$pid" || status=$?
    grep -q wineserver64 "$seen" ||
        problems+=("no wineserver64 of the run was seen while it ran, so leftovers were unseen")
    local terminal_status told
    local reported='^== end of VarkoTerminal.exe output \(exit status ([0-9]+)\).*'
    terminal_status=$(sed -nE "s/$reported/\\1/p" "$output")
    local terminal_ended=${terminal_status:-did not run}
    case $name in
        board-ends)
            [ -n "$terminal_status" ] && [ "$terminal_status" = "$status" ] ||
                problems+=("the run exited $status, the terminal stand-in $terminal_ended")
            grep -q '^demo.sh: the board stand-in ended before' "$output" ||
                problems+=("the output does not say that the board stand-in ended")
            grep -q '^SIU_SetIndicator skipped' "$output" ||
                problems+=("the output does not say that SIU_SetIndicator was skipped")
            told="the board's end and the skipped SIU_SetIndicator told,"
            told+=" status $status as the terminal stand-in's"
            ;;
        step-fails)
            [ "$status" = 1 ] || problems+=("the run exited $status, not 1")
            grep -q '^demo.sh: the board stand-in did not start' "$output" ||
                problems+=("the output does not say that the board stand-in did not start")
            [ -z "$terminal_status" ] ||
                problems+=("the terminal stand-in ran (exit status $terminal_status)")
            told="the board's failed start told, status 1"
            ;;
        interrupted)
            [ "$interrupted" = 1 ] ||
                problems+=("the terminal stand-in was not seen running, so it was not interrupted")
            [ "$status" = 130 ] || problems+=("the run exited $status, not 130")
            grep -q '^demo.sh: interrupted (SIGINT) while running the terminal' "$output" ||
                problems+=("the output does not say that the run was interrupted")
            [ -z "$terminal_status" ] ||
                problems+=("the interrupted terminal stand-in's status was told: $terminal_status")
            told="interrupted while the terminal stand-in ran, told, status 130"
            ;;
    esac

    if [ ${#problems[@]} -gt 0 ]; then
        echo "== The demonstration's output ($target, $name):"
        cat "$output"
        local problem
        for problem in "${problems[@]}"; do
            echo "check-demo-end.sh: FAILED ($target, $name): $problem"
        done
        [ "$timed_out" = 0 ] || return 2
        return 1
    fi
    echo "Demonstration, $target, $name: nothing left, $told ($((SECONDS - started)) s)"
}

status=0
for target in "$@"; do
    case $target in
        i686|x86_64) ;;
        *) echo "check-demo-end.sh: no build $target (i686 or x86_64)" >&2; exit 2 ;;
    esac
    for name in board-ends step-fails interrupted; do
        result=0
        check_case "$target" "$name" || result=$?
        [ "$result" = 0 ] || status=1
        [ "$result" != 2 ] || exit 1
    done
done
exit $status
