#!/usr/bin/env bash
# The main job on a fresh machine: builds the harness and the reference instrument, then renders
# an example script through it. Prints the metrics line and where the WAV file went.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh --target quorvella-harness ReferenceSynth_VST3 > /dev/null

export QUORVELLA_SYNTH_VST3="$PWD/build/instruments/ReferenceSynth_artefacts/Release/VST3/ReferenceSynth.vst3"
build/quorvella-harness --render \
    --script=examples/scripts/chord.json \
    --patch=examples/patches/sine.json \
    --seconds=2

echo "WAV: $PWD/tasks/agent-results/agent-render.wav"
echo "metrics: $PWD/tasks/agent-results/agent-metrics.json"
