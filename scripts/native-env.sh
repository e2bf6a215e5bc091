# Sourced by the native scripts: how the sanitizers report. Every report ends the program with a
# failure; leaks count as reports. Options already set in the environment are kept.
asan=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
asan=$asan:check_initialization_order=1:strict_init_order=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-$asan}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
