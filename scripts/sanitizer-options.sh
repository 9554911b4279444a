# The sanitizers' run-time options of the reliability stages, with their
# suppressions; sourced from the top folder by scripts/test-reliability.sh and
# tools/repeat/repeat.sh, so that a repeated run reports as the stage does.
suppressions="$PWD/tests/reliability/suppressions"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"
