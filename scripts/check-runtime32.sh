#!/usr/bin/env bash
# Checks scripts/runtime32.sh's lock and clean-up without the network and without touching the
# machine's runtime: each case runs it on a runtime folder of its own (VARKO_RUNTIME32) in which
# wine32 is missing, with a stand-in apt-get on PATH that fails at once or that stands for a long
# fetch. The runtime folder never gets an emulator, so that binfmt_misc is never reached.
# - a fetch folder that a killed run left is removed, and a folder of another name is kept;
# - a run that finds the lock held says once that it waits, and goes on when it is free;
# - SIGINT and SIGTERM during the fetch name the step, stop the fetch, remove the run's fetch
#   folder and exit 130 and 143; after SIGKILL the fetch left running does not hold the lock,
#   and the next run removes the fetch folder that the killed run left.
# The signal cases need root (without it the run stops before the fetch: binfmt_misc needs root)
# and are skipped without it. Fails, naming each case that went wrong.
# Usage: check-runtime32.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$here/runtime32.sh
# shellcheck source=scripts/check-common.sh
source "$here/check-common.sh"

# wine64's version, whatever the machine has installed.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
echo 8.0~check
EOF
# fail: says why and fails at once; fetch: stands for a fetch that takes long, its pid in a file.
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
if [ "$CHECK_APT" = fetch ]; then
    echo $$ >"$CHECK_APT_PID.new" && mv "$CHECK_APT_PID.new" "$CHECK_APT_PID"
    exec sleep 60
fi
echo "E: stand-in apt-get: no archive here" >&2
exit 100
EOF
chmod +x "$work/bin/"*

failed() { failures+=("$1: $2"); }
# Starts runtime32.sh in the background on <dest> with the stand-in apt-get in <mode>, its output
# in <out> and its pid in pid. It can be sent SIGINT, which a background job starts without.
start() { # <dest> <mode> <out>
    VARKO_RUNTIME32=$1 CHECK_APT=$2 CHECK_APT_PID=$1.apt-pid PATH="$work/bin:$PATH" \
        env --default-signal=INT bash "$script" >"$3" 2>&1 &
    pid=$!
}
# The number of fetch folders in <dest>, but for the one named <left>.
fetch_folders() { find "$1" -maxdepth 1 -name 'fetch.*' ! -name "${2:-}" | wc -l; }
lock_free() { flock -n -x "$1" true; }

case=leftover
dest=$work/$case
mkdir -p "$dest/fetch.Ab12Cd/i386" "$dest/kept"
run "$dest" fail "$work/$case.txt" && failed "$case" "the run passed without wine32"
[ -e "$dest/fetch.Ab12Cd" ] && failed "$case" "the fetch folder that a killed run left is still there"
[ -d "$dest/kept" ] || failed "$case" "the folder kept/, not a fetch folder, was removed"
[ "$(fetch_folders "$dest" fetch.Ab12Cd)" -eq 0 ] ||
    failed "$case" "the run left a fetch folder of its own"
grep -qE 'stand-in apt-get: no archive here|needs root' "$work/$case.txt" ||
    failed "$case" "the run did not say why it stopped: $(cat "$work/$case.txt")"

case=lock-wait
dest=$work/$case
mkdir -p "$dest"
flock -x "$dest" sleep 2 &
holder=$!
until ! lock_free "$dest"; do sleep 0.05; done
run "$dest" fail "$work/$case.txt"
waits=$(grep -c 'waiting for another run of runtime32.sh' "$work/$case.txt")
[ "$waits" -eq 1 ] || failed "$case" "it said $waits times that it waits: $(cat "$work/$case.txt")"
grep -qE 'stand-in apt-get: no archive here|needs root' "$work/$case.txt" ||
    failed "$case" "it did not go on once the lock was free: $(cat "$work/$case.txt")"
wait "$holder"

# <signal> <status>: the signal during the fetch, and the status that the run must exit with.
signal_cases=("INT 130" "TERM 143")
if [ "$(id -u)" -ne 0 ]; then
    echo "check-runtime32.sh: the signal cases are skipped: they need root"
    signal_cases=()
fi
for row in "${signal_cases[@]}"; do
    read -r signal expected <<<"$row"
    case=SIG$signal
    dest=$work/$case
    mkdir -p "$dest"
    start "$dest" fetch "$work/$case.txt"
    if ! wait_until test -s "$dest.apt-pid"; then
        failed "$case" "the stand-in fetch did not start: $(cat "$work/$case.txt")"
        kill -KILL "$pid" 2>/dev/null
        continue
    fi
    kill "-$signal" "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq "$expected" ] || failed "$case" "exit status $status, not $expected"
    grep -q "interrupted (SIG$signal) while reading the i386 package lists" "$work/$case.txt" ||
        failed "$case" "no line named the step: $(cat "$work/$case.txt")"
    fetch=$(cat "$dest.apt-pid")
    if kill -0 "$fetch" 2>/dev/null; then
        failed "$case" "the fetch (pid $fetch) is still running"
        kill "$fetch"
    fi
    lock_free "$dest" || failed "$case" "the lock on the runtime folder is still held"
    [ "$(fetch_folders "$dest")" -eq 0 ] || failed "$case" "the run's fetch folder was left"
done

if [ ${#signal_cases[@]} -gt 0 ]; then
    case=SIGKILL
    dest=$work/$case
    mkdir -p "$dest"
    start "$dest" fetch "$work/$case.txt"
    if wait_until test -s "$dest.apt-pid"; then
        kill -KILL "$pid" 2>/dev/null
        { wait "$pid"; } 2>/dev/null
        fetch=$(cat "$dest.apt-pid")
        lock_free "$dest" || failed "$case" "the fetch left running (pid $fetch) holds the lock"
        kill "$fetch"
        wait_until gone "$fetch" || failed "$case" "the fetch left running (pid $fetch) did not end"
        # The killed run could not remove its fetch folder; the next run does.
        run "$dest" fail "$work/$case-next.txt"
        [ "$(fetch_folders "$dest")" -eq 0 ] ||
            failed "$case" "the next run left the killed run's fetch folder"
    else
        failed "$case" "the stand-in fetch did not start: $(cat "$work/$case.txt")"
        kill -KILL "$pid" 2>/dev/null
    fi
fi

report "runtime32.sh's lock and clean-up checks"
