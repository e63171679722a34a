#!/usr/bin/env bash
# Fuzzes every input reader of the harness with libFuzzer: builds the targets of tests/fuzz/ with
# clang-14 (AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/, replays the committed
# seed corpus (tests/fuzz/corpus/<target>/) through each target, then fuzzes each target for the
# given number of seconds (default 30) on a scratch copy of its corpus, one target per core at once.
#
#   bash scripts/fuzz.sh [seconds-per-target]
#
# Inputs that crash, leak, time out or run out of memory are kept in build-fuzz/findings/<target>/;
# the run's logs are in build-fuzz/logs/. Exits non-zero when a seed fails or a target finds anything.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh [seconds-per-target]   (a whole number of seconds, at least 1)" >&2
    exit 2
fi

targets=(event_script midi_file batch_jobs patch_file vst3_preset settings_xml window_size command_line
         input_audio_wav input_audio_aiff input_audio_flac input_audio_ogg input_audio_mp3)

# Per input: seconds before it counts as a hang, and the memory it may use.
input_timeout=5
rss_limit_mb=2048

# The harness's own build dependencies, then the compiler with libFuzzer and the sanitizer runtimes.
bash scripts/setup.sh

fuzz_packages=(clang-14 libclang-rt-14-dev)
bash scripts/install-packages.sh "${fuzz_packages[@]}"

echo "Building the fuzz targets into build-fuzz/ ..."
build_start=$SECONDS
cmake -S tests/fuzz -B build-fuzz -G Ninja \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null
cmake --build build-fuzz
echo "Built in $((SECONDS - build_start)) s."

# Findings abort at once with a symbolised stack, undefined behaviour included.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}symbolize=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
if [ -x /usr/bin/llvm-symbolizer-14 ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
fi

logs=build-fuzz/logs
mkdir -p "$logs"

# 1. Every committed seed through its target, once.
echo
echo "Replaying the seed corpus (tests/fuzz/corpus/) ..."
replay_failed=()
for t in "${targets[@]}"; do
    seeds=(tests/fuzz/corpus/"$t"/*)
    if [ ! -e "${seeds[0]}" ]; then
        echo "  $t: no seeds in tests/fuzz/corpus/$t" >&2
        replay_failed+=("$t")
        continue
    fi
    if build-fuzz/fuzz_"$t" -rss_limit_mb="$rss_limit_mb" -timeout="$input_timeout" \
            "${seeds[@]}" > "$logs/replay-$t.log" 2>&1; then
        echo "  $t: ${#seeds[@]} seeds ok"
    else
        echo "  $t: FAILED on a seed, see $logs/replay-$t.log:" >&2
        grep -E '^Running: |ERROR|runtime error|fuzz check failed|SUMMARY' "$logs/replay-$t.log" | tail -n 6 | sed 's/^/      /' >&2
        replay_failed+=("$t")
    fi
done

if [ ${#replay_failed[@]} -gt 0 ]; then
    echo "Seed replay failed for: ${replay_failed[*]}" >&2
    exit 1
fi

# 2. Every target on a scratch copy of its seeds, so that the committed corpus stays as it is; as
# many targets at a time as there are cores (libFuzzer runs one process per target). Each target
# leaves its summary line, and whether it found anything, for the report below.
fuzz_target() {
    local t="$1"
    local scratch=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
    rm -rf "$scratch"
    mkdir -p "$scratch" "$findings"
    cp tests/fuzz/corpus/"$t"/* "$scratch"/

    local before status=0
    before=$(find "$findings" -type f | sort)
    build-fuzz/fuzz_"$t" -max_total_time="$seconds" -rss_limit_mb="$rss_limit_mb" -timeout="$input_timeout" \
        -print_final_stats=1 -artifact_prefix="$findings/" "$scratch" > "$logs/fuzz-$t.log" 2>&1 || status=$?

    local execs rate
    execs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$logs/fuzz-$t.log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *\([0-9]*\).*/\1/p' "$logs/fuzz-$t.log" | tail -n 1)
    echo "${execs:-0}" > "$logs/execs-$t"

    local new_findings count kinds
    new_findings=$(comm -13 <(printf '%s\n' "$before") <(find "$findings" -type f | sort) | sed '/^$/d')
    count=$(printf '%s' "$new_findings" | grep -c . || true)
    if [ "$count" -gt 0 ] || [ "$status" -ne 0 ]; then
        kinds=$(printf '%s\n' "$new_findings" | sed 's|.*/||; s/-.*//' | sort | uniq -c | awk '{printf "%s%s %s", sep, $1, $2; sep=", "}')
        {
            printf '%-18s %12s execs %8s execs/s   findings: %s (exit %s; %s, log %s)\n' \
                "$t" "${execs:-0}" "${rate:-0}" "${count}" "$status" "${kinds:-none written}" "$logs/fuzz-$t.log"
            printf '%s\n' "$new_findings" | sed '/^$/d; s/^/    /'
        } > "$logs/summary-$t"
        touch "$logs/found-$t"
    else
        printf '%-18s %12s execs %8s execs/s   findings: 0\n' "$t" "${execs:-0}" "${rate:-0}" > "$logs/summary-$t"
    fi
}

echo
echo "Fuzzing each target for $seconds s, $(nproc) at a time ..."
rm -f "$logs"/summary-* "$logs"/found-* "$logs"/execs-*
running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$(nproc)" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_target "$t" &
    running=$((running + 1))
done
wait

total_execs=0
found_any=()
for t in "${targets[@]}"; do
    cat "$logs/summary-$t"
    total_execs=$((total_execs + $(cat "$logs/execs-$t")))
    if [ -e "$logs/found-$t" ]; then found_any+=("$t"); fi
done

echo
echo "Total executions: $total_execs"

if [ ${#found_any[@]} -gt 0 ]; then
    echo "Findings in: ${found_any[*]} (inputs under build-fuzz/findings/)" >&2
    exit 1
fi
