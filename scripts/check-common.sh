# shellcheck shell=bash
# Sourced by the checks of the set-up scripts (check-setup.sh, check-runtime32.sh): a scratch
# folder, removed at the end, with a bin/ for the stand-ins that a check puts first on PATH; the
# list of failures; waits with a time limit; a run of the check's own start to its end; the
# closing report.
check_name=${0##*/}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
failures=()
limit=20  # seconds that any one wait of a case may take

# Waits until <command...> succeeds; fails after the time limit.
wait_until() { # <command...>
    local until=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.1
    done
}
gone() { ! kill -0 "$1" 2>/dev/null; }
# Runs the check's own start (which sets pid) with the arguments given to its end; its status.
run() { # <start's arguments...>
    start "$@"
    wait "$pid"
}

# Names each failure and exits 1, or says that <what> passed.
report() { # <what>
    if [ ${#failures[@]} -gt 0 ]; then
        printf '%s\n' "${failures[@]/#/$check_name: FAIL: }"
        exit 1
    fi
    echo "$check_name: $1 passed"
}
