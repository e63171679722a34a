#!/usr/bin/env python3
"""Time and peak memory of renders whose inputs are huge in the ways hostile or generated files
are: a million notes at one moment (in a MIDI file and in a script), a million automation points,
a million unknown parameter names, and unknown parameter names thousands of characters long. Each
should cost time in proportion to its size. Prints figures; checks nothing. Run after building:

    python3 bench/hostile_input_benchmarks.py [--build build]
"""

import argparse
import json
import os
import struct
import subprocess
import tempfile
import time

COUNT = 1_000_000


def write_inputs(folder):
    track = bytearray([0, 0x90, 60, 100])
    for i in range(COUNT - 1):
        track += bytes([0, 60 + i % 12, 100])   # running status, all at tick 0
    with open(os.path.join(folder, "notes.mid"), "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + bytes(track))

    scripts = {
        "notes.json": {"events": [{"atMs": 0, "midi": 60 + i % 12, "velocity": 100} for i in range(COUNT)]},
        "points.json": {"events": [], "automation": [{"atMs": i * 0.001, "param": "gain", "value": i % 100 / 100}
                                                     for i in range(COUNT)]},
        "unknown.json": {"events": [], "automation": [{"atMs": 0, "param": "nope%d" % i, "value": 0.5} for i in range(COUNT)]},
    }
    for name, script in scripts.items():
        with open(os.path.join(folder, name), "w") as f:
            json.dump(script, f)


def measure(harness, synth, arguments):
    """Seconds and peak resident kilobytes of one render (of the supervised copy, which renders)."""
    command = ["/usr/bin/time", "-f", "%M", harness, "--render", "--synth=" + synth, "--out=/dev/null", "--metrics="] + arguments
    started = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - started
    return seconds, int(result.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    build = parser.parse_args().build
    harness = os.path.join(build, "quorvella-harness")
    synth = os.path.join(build, "instruments/ReferenceSynth_artefacts/Release/VST3/ReferenceSynth.vst3")

    with tempfile.TemporaryDirectory() as folder:
        write_inputs(folder)
        cases = [
            ("a million MIDI notes at tick 0 (3 MB file)", ["--midi=" + os.path.join(folder, "notes.mid"), "--seconds=1"]),
            ("a million script notes at 0 ms", ["--script=" + os.path.join(folder, "notes.json"), "--seconds=1"]),
            ("a million automation points", ["--script=" + os.path.join(folder, "points.json"), "--seconds=2"]),
            ("a million unknown automation names", ["--script=" + os.path.join(folder, "unknown.json"), "--seconds=1"]),
            ("an unknown --param= name of 1000 characters", ["--param=" + "x" * 1000 + "=0.5"]),
            ("an unknown --param= name of 100000 characters", ["--param=" + "x" * 100000 + "=0.5"]),
        ]
        for label, arguments in cases:
            seconds, kilobytes = measure(harness, synth, arguments)
            print("%-48s %7.2f s %8.1f MB" % (label, seconds, kilobytes / 1024.0))


if __name__ == "__main__":
    main()
