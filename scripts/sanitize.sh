#!/usr/bin/env bash
# Builds the harness, the reference instruments and the Linux tests with the sanitizers (see
# cmake/Sanitizers.cmake and tests/CMakeLists.txt for what each one instruments) and runs them: the whole Linux suite under AddressSanitizer + UndefinedBehaviorSanitizer with JUCE's assertions on (build-asan/),
# and the engine's threaded tests under ThreadSanitizer (build-tsan/). Any report fails the run.
#   scripts/sanitize.sh [address|thread|all]     (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
bash scripts/setup.sh

# Release builds, as the tests know them, with the sanitizers added to the project's own code
# (and for ThreadSanitizer to the harness's JUCE modules): see cmake/Sanitizers.cmake.
configure() {
    local folder="$1"; shift
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
}

suppressions="$PWD/tests/sanitizers"

if [ "$which" = address ] || [ "$which" = all ]; then
    # With JUCE's assertions compiled in too (cmake/QuorvellaJuce.cmake): one that fails ends the
    # process that ran it, so its test fails.
    configure build-asan -DQUORVELLA_SANITIZE=address,undefined -DQUORVELLA_JUCE_ASSERTIONS=ON
    cmake --build build-asan
    # A segmentation fault is left to the system (handle_segv=0): the harness reports a crashing
    # synth by the signal that ended it, which the tests check with a deliberately crashing one.
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1:handle_segv=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$suppressions/leaks.supp:print_suppressions=0"
    # Two tests stay out. The batch whose workers run out of file descriptors: UndefinedBehavior-
    # Sanitizer reads an object's type through a pipe of its own, and with no descriptor left it
    # reports every virtual call it checks as one on an invalid object. And the window showing the
    # reference instrument's LV2 UI: the test passes, but LeakSanitizer's own tracer then crashes
    # as the program ends, reading the threads' thread-local storage (with use_tls=0 it does not
    # crash, and takes what that storage holds for leaks); the normal build ends cleanly.
    ctest --test-dir build-asan --output-on-failure -j2 -LE wine \
        -E '^(Batch\.WorkersThatCannotBeStartedLeaveTheirJobsToThoseThatRun|HarnessComponent\.LoadsAnLv2PluginByItsBundleOrItsUri)$'
fi

if [ "$which" = thread ] || [ "$which" = all ]; then
    configure build-tsan -DQUORVELLA_SANITIZE=thread -DQUORVELLA_SANITIZE_JUCE=ON
    cmake --build build-tsan --target engine_tests diagnostics_tests
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/threads.supp"
    ctest --test-dir build-tsan --output-on-failure -j2 -R '^(AudioCallback|InputCapture|InputLevelProbe|JackEngine|LoopbackProbe|MeterLog|MidiInput|Watchdog)\.'
fi
