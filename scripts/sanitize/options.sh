# The sanitizers' settings, shared by scripts/sanitize.sh and tools/sanitize-host-calls.sh (sourced with
# root set to the checkout). Suppressions cover only code that is not ours.

# Plug-in libraries stay loaded until exit, so that leaks inside them are named: the address build's
# tests run with this library preloaded.
keep_modules_library() {
    mkdir -p "$root/build-asan"
    cc -shared -fPIC -O2 -o "$root/build-asan/keep-modules.so" "$root/scripts/sanitize/keep-modules.c"
    echo "$root/build-asan/keep-modules.so"
}

use_address_options() {
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:verify_asan_link_order=0:fast_unwind_on_malloc=0"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

use_thread_options() {
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
}
