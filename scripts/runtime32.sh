#!/usr/bin/env bash
# Sets up what runs 32-bit Windows programs on this 64-bit-only machine: wine32 (i386) from the
# machine's own Debian 12 suite, unpacked into a root folder of its own, and the i386 emulator of
# qemu-user from the Debian 13 suite of the same archive, registered with binfmt_misc so that
# wine can start 32-bit child processes too. The machine's apt sources and installed packages are
# left as they are: both fetches use an apt configuration of this script's own.
#
# Everything goes to $VARKO_RUNTIME32 (default /opt/varko-runtime32): root/ (the i386 root, whose
# usr/lib/wine/wine is the 32-bit loader) and qemu-i386. It looks first, under a shared lock on
# that folder: when everything is in place it changes nothing, and any user who can read the
# folder can run it. Only what is missing is fetched or registered, under the exclusive lock;
# each run builds what it fetches in a fetch folder of its own and moves it into place in one
# rename, so that no run sees another's half-made tree, and removes the fetch folders that
# killed runs left. When what is missing needs rights that the user lacks (root, for binfmt_misc
# or the default folder), it names what is missing and the command that a root user runs.
# Prints the root's path on standard output; fails, naming the step and why, when a step cannot
# be done. SIGINT or SIGTERM ends it at any step (scripts/steps.sh), its fetch included.
# Usage: runtime32.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/steps.sh"
dest=${VARKO_RUNTIME32:-/opt/varko-runtime32}
root=$dest/root
loader=$root/usr/lib/wine/wine
qemu=$dest/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
lock='' work=''
trap '[ -z "$work" ] || rm -rf "$work"' EXIT

fail() { echo "runtime32.sh: $1 failed: $2" >&2; exit 1; }
note() { echo "runtime32.sh: $*" >&2; }
# Runs the command of a step (scripts/steps.sh), its output in the fetch folder's step.log; when it
# fails, fails naming the step, with the end of what the command said. The step's process does not
# hold the lock: a step left running by a killed run keeps no later run waiting.
step() { # <step> <command...>
    local name=$1
    shift
    run_step "$name" "$@" >"$work/step.log" 2>&1 {lock}<&- ||
        fail "$name" "$(tail -n 3 "$work/step.log")"
}

# wine32 must speak to the machine's wineserver64, so it is taken at wine64's own version.
wine_version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null) ||
    fail "finding wine64's version" "wine64 is not installed"

wine32_in_place() { [ "$(cat "$root/.varko-wine-version" 2>/dev/null)" = "$wine_version" ]; }
qemu_in_place() { [ -x "$qemu" ]; }
binfmt_in_place() {
    grep -qx "interpreter $qemu" "$binfmt/qemu-i386" 2>/dev/null &&
        grep -qx enabled "$binfmt/qemu-i386"
}
# Sets missing to the names of what is not in place.
look() {
    missing=()
    wine32_in_place || missing+=("wine32 $wine_version (i386) in $root")
    qemu_in_place || missing+=("qemu-user's i386 emulator $qemu")
    binfmt_in_place || missing+=("the binfmt_misc entry qemu-i386 for $qemu")
}
# Fails, naming what is missing and the command that a root user runs, when this user cannot set
# it up: the fetches write to $dest, and binfmt_misc takes registrations from root alone.
need_rights() {
    if { { wine32_in_place && qemu_in_place; } || [ -w "$dest" ]; } &&
       { binfmt_in_place || [ "$(id -u)" -eq 0 ]; }; then
        return 0
    fi
    local list command
    list=$(printf '%s; ' "${missing[@]}")
    command="bash $(printf %q "$here/runtime32.sh")"
    [ -z "${VARKO_RUNTIME32:-}" ] || command="VARKO_RUNTIME32=$(printf %q "$dest") $command"
    note "missing: ${list%; }"
    note "setting it up needs root; as root, run: $command"
    exit 1
}
# Takes the lock on $dest in the mode given (-s shared, -x exclusive), saying once when it waits.
lock_dest() { # -s|-x
    flock -n "$1" "$lock" && return 0
    if [ -z "${said_wait:-}" ]; then
        note "waiting for another run of runtime32.sh, which holds the lock on $dest"
        said_wait=1
    fi
    run_step "waiting for the lock on $dest" flock "$1" "$lock" ||
        fail "taking the lock on $dest" "flock failed"
}

# The machine's archive, as its own apt configuration names it for the Debian 12 suite. awk reads
# the whole listing, so that nothing is cut short.
archive_uri() {
    local targets
    # shellcheck disable=SC2016  # apt's own placeholders, not the shell's
    targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>&1) ||
        fail "listing apt's index targets" "$targets"
    awk '$2 == "bookworm" && !found { print $1; found = 1 }' <<<"$targets"
}

# Sets apt_opts to a private configuration in <folder>: its own lists, cache and an empty status,
# so that every package of the closure is fetched, plus the extra options.
private_apt() { # <folder> <extra options...>
    local dir=$1; shift
    step "making apt's folders in $dir" mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/status" || fail "making apt's status file in $dir" "it could not be written"
    apt_opts=(-o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
              -o "Dir::State::status=$dir/status" -o Debug::NoLocking=1 "$@")
}

fetch_wine32() {
    local work=$1
    private_apt "$work/i386" -o APT::Architecture=i386 -o APT::Architectures::=i386
    step "reading the i386 package lists" apt-get "${apt_opts[@]}" -qq update
    step "fetching wine32 $wine_version (i386)" apt-get "${apt_opts[@]}" -y -qq --download-only \
        --no-install-recommends install "wine32=$wine_version"
    local tree=$work/root
    step "making the folder $tree" mkdir "$tree"
    for deb in "$work/i386/cache/archives/"*.deb; do
        step "unpacking $deb" dpkg -x "$deb" "$tree"
    done
    [ -x "$tree/usr/lib/wine/wine" ] || fail "unpacking wine32" "no usr/lib/wine/wine in it"
    echo "$wine_version" >"$tree/.varko-wine-version" ||
        fail "stamping the i386 root with wine's version" "$tree/.varko-wine-version not written"
    # A root of another version goes aside into the fetch folder, which goes at the end.
    if [ -e "$root" ]; then
        step "moving the old i386 root aside" mv "$root" "$work/old-root"
    fi
    step "moving the i386 root into place" mv "$tree" "$root"
}

fetch_qemu() {
    local work=$1 uri
    uri=$(archive_uri) || exit 1
    [ -n "$uri" ] || fail "finding the machine's Debian archive" "no bookworm suite in apt's sources"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main" \
        >"$work/trixie.list"
    private_apt "$work/trixie" -o "Dir::Etc::sourcelist=$work/trixie.list" -o Dir::Etc::sourceparts=-
    step "reading the Debian 13 package lists" apt-get "${apt_opts[@]}" -qq update
    step "fetching qemu-user from Debian 13" env -C "$work" apt-get "${apt_opts[@]}" -qq \
        download qemu-user
    step "unpacking qemu-user" dpkg -x "$work"/qemu-user_*.deb "$work/qemu"
    step "installing qemu-i386" install -m 755 "$work/qemu/usr/bin/qemu-i386" "$work/qemu-i386"
    step "moving qemu-i386 into place" mv "$work/qemu-i386" "$qemu"
}

# Sets leftovers to the fetch folders in $dest. A fetch folder exists only while its run holds the
# exclusive lock: one seen under a lock is what a killed run left.
find_leftovers() {
    shopt -s nullglob
    leftovers=("$dest"/fetch.??????)
    shopt -u nullglob
}

# binfmt_misc hands every i386 ELF program to the emulator; F opens it once, at registration, so
# that it serves programs whatever root they run in.
register_binfmt() {
    [ -w "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
        fail "mounting binfmt_misc" "mount -t binfmt_misc failed (not root, or no kernel support)"
    if [ -f "$binfmt/qemu-i386" ]; then
        echo -1 >"$binfmt/qemu-i386" || fail "removing the old qemu-i386 entry" "write refused"
    fi
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' \
        >"$binfmt/register" || fail "registering qemu-i386 with binfmt_misc" "write refused"
}

# A user who may not create the folder finds everything missing, and need_rights says so.
[ -d "$dest" ] || mkdir -p "$dest" 2>/dev/null || [ "$(id -u)" -ne 0 ] ||
    fail "creating $dest" "mkdir -p refused"
if [ -d "$dest" ]; then
    # The lock is the folder itself (its open handle, held until the script ends), so that it
    # adds no file of its own there.
    exec {lock}<"$dest" || fail "opening $dest for its lock" "it could not be opened"
    lock_dest -s
fi
look
find_leftovers
if [ ${#leftovers[@]} -gt 0 ] && [ -w "$dest" ]; then
    lock_dest -x
    find_leftovers
    [ ${#leftovers[@]} -eq 0 ] ||
        run_step "removing the fetch folders that killed runs left" rm -rf "${leftovers[@]}" \
            {lock}<&- || fail "removing the fetch folders that killed runs left" "rm -rf failed"
    look
fi
if [ ${#missing[@]} -gt 0 ]; then
    need_rights
    lock_dest -x
    work=$(mktemp -d "$dest/fetch.XXXXXX" 2>&1) || fail "making a fetch folder in $dest" "$work"
    if ! wine32_in_place; then
        note "fetching wine32 $wine_version (i386) into $root"
        fetch_wine32 "$work"
    fi
    if ! qemu_in_place; then
        note "fetching qemu-user's i386 emulator (Debian 13) into $qemu"
        fetch_qemu "$work"
    fi
    binfmt_in_place || register_binfmt
fi
# A 32-bit program that starts at all shows the whole chain works: emulator, i386 root, loader.
QEMU_LD_PREFIX=$root "$loader" --version >/dev/null 2>&1 ||
    fail "starting the 32-bit wine loader" "$loader --version did not run"
echo "$root"
