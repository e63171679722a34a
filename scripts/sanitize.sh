#!/usr/bin/env bash
# Builds the harness, the reference instruments and the Linux tests with the sanitizers and runs
# them: the whole Linux suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/),
# and the engine's threaded tests under ThreadSanitizer (build-tsan/). Any report fails the run.
#   scripts/sanitize.sh [address|thread|all]     (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

which="${1:-all}"
bash scripts/setup.sh

# Debug information for the reports' stacks, light optimisation to keep the suite's speed.
configure() {
    local folder="$1" flags="$2"
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
        > /dev/null
}

suppressions="$PWD/tests/sanitizers"

if [ "$which" = address ] || [ "$which" = all ]; then
    configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake --build build-asan
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$suppressions/leaks.supp:print_suppressions=0"
    ctest --test-dir build-asan --output-on-failure -j2 -LE wine
fi

if [ "$which" = thread ] || [ "$which" = all ]; then
    configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
    cmake --build build-tsan --target engine_tests diagnostics_tests quorvella-harness
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/threads.supp"
    ctest --test-dir build-tsan --output-on-failure -j2 -R '^(AudioCallback|InputCapture|InputLevelProbe|JackEngine|LoopbackProbe|MeterLog|MidiInput|Watchdog)\.'
fi
