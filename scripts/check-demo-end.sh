#!/usr/bin/env bash
# Checks the demonstration's clean-up after a board that goes away: runs scripts/demo.sh with a
# board stand-in that ends after two requests and fails, saying why, when a process that the run
# started is left afterwards (each one is named, then ended), when the output does not say that
# the board ended, or when the run's status is not the terminal stand-in's. The run's processes
# are told apart from all others by a variable of their environment that only this run sets; that
# the variable reaches them is checked too, since the check could not see them otherwise.
# Usage: check-demo-end.sh [i686|x86_64]   (default x86_64: no emulator, so the quicker one)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-x86_64}
mark=VARKO_DEMO_CHECK=$$.$RANDOM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
output=$work/demo.txt
failures=()

# Each process whose environment holds the mark, as "<pid> <command line>".
marked_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        if grep -qzxF "$mark" "$environ" 2>/dev/null; then
            pid=${environ#/proc/}
            pid=${pid%/environ}
            echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
        fi
    done
}

started=$SECONDS
env "$mark" bash "$top/scripts/demo.sh" --target "$target" --board-requests 2 >"$output" 2>&1 &
demo_pid=$!
# What ran beside the demonstration while it ran.
while kill -0 "$demo_pid" 2>/dev/null; do
    marked_processes >>"$work/seen.txt"
    sleep 0.5
done
status=0
wait "$demo_pid" || status=$?

left=$(marked_processes)
if [ -n "$left" ]; then
    failures+=("processes that the demonstration started are still running:"$'\n'"$left")
    while read -r pid _; do
        kill -KILL "$pid" 2>/dev/null || true
    done <<<"$left"
fi
grep -q wineserver64 "$work/seen.txt" ||
    failures+=("no wineserver64 of the run was seen while it ran, so leftovers could not be seen")
grep -q '^demo.sh: the board stand-in ended before' "$output" ||
    failures+=("the output does not say that the board stand-in ended")
terminal_status=$(sed -n 's/^== end of VarkoTerminal.exe output (exit status \([0-9]*\)).*/\1/p' \
                      "$output")
[ "$terminal_status" = "$status" ] ||
    failures+=("demo.sh exited $status, the terminal stand-in ${terminal_status:-did not run}")

if [ ${#failures[@]} -gt 0 ]; then
    echo "== The demonstration's output:"
    cat "$output"
    for failure in "${failures[@]}"; do
        echo "check-demo-end.sh: FAILED: $failure"
    done
    exit 1
fi
echo "Demonstration with a board that ends early ($target): nothing left, the board's end" \
     "told, status $status as the terminal stand-in's ($((SECONDS - started)) s)"
