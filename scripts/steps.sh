# Sourced by the project's scripts, so that an interrupt ends them cleanly at any step. Each long
# step runs through run_step, in a session of its own: the terminal's Ctrl-C reaches the script
# alone, not the step. On SIGINT or SIGTERM the script says in one line that it was interrupted
# and in which step, stops the step with everything in its process group (SIGTERM) and waits for
# it to end, then exits with 130 (SIGINT) or 143 (SIGTERM), running its EXIT trap. A step run with
# --wait is not stopped but waited for (an install, whose dpkg must not be cut off in the middle
# of an unpack); the script exits the same way once it has ended.
# <command...> is a program (setsid runs it), not a function of the script.
# A script started in the background by another shell starts with SIGINT ignored and cannot trap
# it; `env --default-signal=INT` gives it back.
# Usage: source steps.sh; run_step [--wait] <what the step does> <command...>

steps_script=${0##*/}
steps_name='' steps_pid='' steps_wait=0
# The script's own standard error, where the interrupt is told even while a step's output goes to
# a file; the steps do not get it.
exec {steps_stderr}>&2

steps_interrupted() { # <signal> <exit status>
    trap '' INT TERM
    if [ -z "$steps_pid" ]; then
        # Between two steps: the last one has ended.
        echo "$steps_script: interrupted ($1) ${steps_name:+after }${steps_name:-before its first step}" \
             >&"$steps_stderr"
    elif [ "$steps_wait" = 1 ]; then
        echo "$steps_script: interrupted ($1) while $steps_name; waiting for that step to end," \
             "since stopping it could leave the system half changed" >&"$steps_stderr"
    else
        echo "$steps_script: interrupted ($1) while $steps_name; stopping that step" >&"$steps_stderr"
        kill -TERM -- "-$steps_pid" 2>/dev/null || true
    fi
    [ -z "$steps_pid" ] || wait "$steps_pid" 2>/dev/null || true
    exit "$2"
}
trap 'steps_interrupted SIGINT 130' INT
trap 'steps_interrupted SIGTERM 143' TERM

# Runs <command...> as the step named, in a session of its own, with its standard input from
# /dev/null; its status is the command's.
run_step() { # [--wait] <what the step does> <command...>
    local wait_only=0 status=0
    if [ "$1" = --wait ]; then
        wait_only=1
        shift
    fi
    steps_name=$1 steps_wait=$wait_only
    shift
    setsid "$@" </dev/null {steps_stderr}>&- &
    steps_pid=$!
    wait "$steps_pid" || status=$?
    steps_pid=''
    return "$status"
}
