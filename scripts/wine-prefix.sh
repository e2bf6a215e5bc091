#!/usr/bin/env bash
# Sets up a wine prefix on first use: COM10 to COM49 of the prefix lead to the pseudo-terminal
# paths <pty folder>/com10 to com49, which socat creates when a pair is needed. Given the i386 root
# of scripts/runtime32.sh, it also readies the prefix for 32-bit programs: wine64 leaves its
# syswow64 empty, so the i386 builtin DLLs are copied there. Does nothing for a prefix that is
# ready; one whose set-up was cut short is made anew.
# Usage: wine-prefix.sh <prefix> <pty folder> [<i386 root>]
set -euo pipefail
prefix=$1 ptys=$2 i386_root=${3:-}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
mkdir -p "$ptys"
[ -f "$prefix/.varko-ready" ] && exit 0
# A prefix without the mark is one whose set-up was cut short (an interrupt): wineboot would take
# it for set up and leave its DLLs missing, so it is made anew.
rm -rf "$prefix"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg"' EXIT
{
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    for n in $(seq 10 49); do printf '"COM%d"="%s"\r\n' "$n" "$ptys/com$n"; done
} > "$reg"
/usr/lib/wine/wine64 regedit /S "$reg" >/dev/null 2>&1
/usr/lib/wine/wineserver64 -w
if [ -n "$i386_root" ]; then
    cp "$i386_root"/usr/lib/i386-linux-gnu/wine/i386-windows/* "$prefix/drive_c/windows/syswow64/"
fi
touch "$prefix/.varko-ready"
