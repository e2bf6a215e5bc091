#!/usr/bin/env bash
# Checks the Windows binaries of the given build folders: each may import only Windows system
# libraries (the runtime is linked in), and the DLLs that integrators load are in the folder's
# root and export exactly their functions, under their plain names, which an import library
# beside them provides too. Exits non-zero when any check fails.
set -euo pipefail
allowed='^(KERNEL32|ADVAPI32|msvcrt|USER32|ntdll|WS2_32|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for dir in "$@"; do
    case "$dir" in *i686*) triplet=i686-w64-mingw32 ;; *) triplet=x86_64-w64-mingw32 ;; esac
    objdump=$triplet-objdump
    while IFS= read -r -d '' bin; do
        while read -r dll; do
            if ! [[ "$dll" =~ $allowed ]]; then
                echo "FAIL: $bin imports $dll"
                status=1
            fi
        done < <("$objdump" -p "$bin" | sed -n 's/^[[:space:]]*DLL Name: //p')
    done < <(find "$dir" \( -path '*/googletest' -o -path '*/CMakeFiles' -o -name wineprefix \) -prune -o \( -name '*.dll' -o -name '*.exe' \) -print0)
    # name of a DLL in the build folder's root, then exactly the names it must export
    while read -r dll exports; do
        file="$dir/$dll"
        if [ ! -f "$file" ]; then
            echo "FAIL: $file is missing"
            status=1
            continue
        fi
        found=$("$objdump" -p "$file" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
                sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
        wanted=$(tr ' ' '\n' <<<"$exports" | sort)
        if [ "$found" != "$wanted" ]; then
            echo "FAIL: $file exports:" $found
            echo "      instead of:" $wanted
            status=1
        fi
        # an import library beside the DLL links each of them
        lib="${file%.dll}.lib"
        [ -f "$lib" ] || continue
        symbols=$("$triplet-nm" "$lib")
        for e in $exports; do
            if ! grep -Eq " __imp__?$e\$" <<<"$symbols"; then
                echo "FAIL: $lib does not provide $e"
                status=1
            fi
        done
    done < "$(dirname "$0")/exports.txt"
done
[ $status -eq 0 ] && echo "Imports and exports checked: $*"
exit $status
