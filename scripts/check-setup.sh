#!/usr/bin/env bash
# Checks scripts/setup.sh without the network and without installing anything: stand-ins for
# dpkg-query (each package's status from a table), id (the user) and apt-get (records its calls;
# fails, or takes a while, as a case asks) come first on PATH.
# - a held package counts as installed, one whose configuration files alone are left as missing;
# - a failed install shows apt-get update's warnings with the install's own error;
# - it says that it may wait for apt's lock, and asks apt to wait;
# - a second set-up waits for the first, saying so once;
# - SIGINT during the download stops it (130); SIGTERM during the install waits for it (143).
# Fails, naming each case that went wrong.
# Usage: check-setup.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$here/setup.sh
# shellcheck source=scripts/check-common.sh
source "$here/check-common.sh"

cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
# The status that the table gives the package (the last argument); installed when it has none.
for p; do :; done
status=$(sed -n "s/^$p //p" "$CHECK_DIR/status")
[ "$status" != absent ] || { echo "dpkg-query: no packages found matching $p" >&2; exit 1; }
printf '%s' "${status:-install ok installed}"
EOF
cat >"$work/bin/id" <<'EOF'
#!/bin/sh
echo "$CHECK_UID"
EOF
# CHECK_APT: fail (the install fails as it does when the archive cannot be reached), or
# download / install (that part takes long: its pid in apt.pid, a file apt.done when it ends).
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$CHECK_DIR/apt.calls"
case " $* " in
    *" update "*) printf '%s\n' "$CHECK_UPDATE_SAID" >&2; exit 0 ;;
    *" --download-only "*) part=download ;;
    *) part=install ;;
esac
if [ "$CHECK_APT" = fail ]; then
    echo "E: Unable to locate package wine64" >&2
    exit 100
fi
if [ "$CHECK_APT" = "$part" ]; then
    echo $$ >"$CHECK_DIR/apt.pid.new" && mv "$CHECK_DIR/apt.pid.new" "$CHECK_DIR/apt.pid"
    sleep 2
    touch "$CHECK_DIR/apt.done"
fi
EOF
chmod +x "$work/bin/"*

failed() { failures+=("$case: $1"); }
# Starts setup.sh demo in the background in the case's folder <dir>, as user <uid>, with the
# packages' statuses <status> ("package status" lines) and apt-get in <mode>; its output in
# <dir>/out and its pid in pid. It can be sent SIGINT, which a background job starts without.
start() { # <dir> <uid> <status> <mode>
    mkdir -p "$1"
    printf '%s\n' "$3" >"$1/status"
    CHECK_DIR=$1 CHECK_UID=$2 CHECK_APT=$4 PATH="$work/bin:$PATH" \
        CHECK_UPDATE_SAID="W: Failed to fetch http://deb.example.invalid/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.example.invalid'" \
        env --default-signal=INT bash "$script" demo >"$1/out" 2>&1 &
    pid=$!
}
said() { grep -qF -- "$1" "$dir/out"; }
calls() { grep -c -- "$1" "$dir/apt.calls" 2>/dev/null; }

case=held
dir=$work/$case
run "$dir" 0 "wine64 hold ok installed" fail || failed "exit status $?, not 0"
[ ! -s "$dir/out" ] || failed "it printed: $(cat "$dir/out")"
[ ! -e "$dir/apt.calls" ] || failed "it ran apt-get $(cat "$dir/apt.calls")"

case=config-files-without-root
dir=$work/$case
run "$dir" 1000 "wine64 deinstall ok config-files" fail && failed "it passed"
{ said "missing: wine64" && said "as root, run: apt-get update && apt-get install"; } ||
    failed "it did not name what is missing and the command: $(cat "$dir/out")"
[ ! -e "$dir/apt.calls" ] || failed "it ran apt-get $(cat "$dir/apt.calls")"

case=archive-unreachable
dir=$work/$case
run "$dir" 0 "wine64 absent" fail && failed "it passed"
said "E: Unable to locate package wine64" || failed "the install's error is not shown"
said "Temporary failure resolving 'deb.example.invalid'" ||
    failed "what apt-get update said is not shown: $(cat "$dir/out")"
said "waits for it, up to" || failed "it did not say that it may wait for apt's lock"
[ "$(calls 'install.*DPkg::Lock::Timeout=[1-9]')" -ge 1 ] ||
    failed "apt-get install was not told to wait for the lock: $(cat "$dir/apt.calls")"

case=second-set-up
dir=$work/$case
flock -x /var/lib/apt sleep 2 &
holder=$!
until ! flock -n /var/lib/apt true; do sleep 0.05; done
run "$dir" 0 "wine64 absent" ok || failed "exit status $?, not 0"
waits=$(grep -c "waiting for another set-up" "$dir/out")
[ "$waits" -eq 1 ] || failed "it said $waits times that it waits: $(cat "$dir/out")"
wait "$holder"

# <part> <signal> <status> <whether the part ends> <apt-get install's calls> <step>: apt-get's
# part that the signal comes in, and what must follow: the download is stopped, the install
# (dpkg) is waited for, and apt-get is not run again.
for row in "download INT 130 stopped 1 downloading" "install TERM 143 ended 2 installing"; do
    read -r part signal expected ends installs step <<<"$row"
    case=SIG$signal-during-$part
    dir=$work/$case
    start "$dir" 0 "wine64 absent" "$part"
    if ! wait_until test -s "$dir/apt.pid"; then
        failed "apt-get's $part did not start: $(cat "$dir/out")"
        kill -KILL "$pid" 2>/dev/null
        continue
    fi
    kill "-$signal" "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq "$expected" ] || failed "exit status $status, not $expected"
    said "interrupted (SIG$signal) while $step wine64" ||
        failed "no line names the step that was interrupted: $(cat "$dir/out")"
    apt=$(cat "$dir/apt.pid")
    if kill -0 "$apt" 2>/dev/null; then
        failed "apt-get (pid $apt) is still running"
        kill "$apt"
    fi
    if [ "$ends" = ended ]; then
        [ -e "$dir/apt.done" ] || failed "apt-get's $part was cut off"
    else
        [ ! -e "$dir/apt.done" ] || failed "apt-get's $part was not stopped"
    fi
    [ "$(calls install)" -eq "$installs" ] || failed "apt-get ran on after the signal: $(cat "$dir/apt.calls")"
done

report "setup.sh's checks"
