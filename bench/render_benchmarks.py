#!/usr/bin/env python3
"""Offline render benchmarks: speed against a bare processBlock loop, the cost of small blocks,
and peak memory of a short and a long render and of a long MIDI file's render. Prints figures; checks nothing. Run after building the `benchmarks` target:

    python3 bench/render_benchmarks.py [--build build]
"""

import argparse
import json
import os
import subprocess
import tempfile
import time


def dense_script(path, seconds):
    """An eight-note chord struck every two seconds and held for 1.9 s, for the whole length."""
    events = []
    for start in range(0, int(seconds * 1000), 2000):
        for note in (48, 52, 55, 59, 62, 65, 69, 72):
            events.append({"atMs": start, "type": "noteOn", "midi": note, "velocity": 40})
            events.append({"atMs": start + 1900, "type": "noteOff", "midi": note})
    with open(path, "w") as f:
        json.dump({"events": events}, f)


def dense_midi_file(path, seconds):
    """A Standard MIDI File (format 1, 480 ticks a quarter at 120 bpm) as busy as a real song:
    a four-note chord on channels 1-4 every 250 ms, a pitch-bend sweep and a modulation wheel
    change every 50 ms, for the whole length. Returns the number of events."""

    def vlq(value):
        out = [value & 0x7F]
        value >>= 7
        while value:
            out.insert(0, (value & 0x7F) | 0x80)
            value >>= 7
        return bytes(out)

    def chunk(tag, body):
        return tag + len(body).to_bytes(4, "big") + body

    ticks_per_ms = 480 / 500.0
    events = []
    for ms in range(0, int(seconds * 1000), 250):
        for channel, note in enumerate((48, 55, 64, 71)):
            events.append((ms, bytes([0x90 | channel, note, 80])))
            events.append((ms + 240, bytes([0x80 | channel, note, 0])))
    for ms in range(0, int(seconds * 1000), 50):
        events.append((ms, bytes([0xE0, 0, (ms // 50) % 128])))
        events.append((ms, bytes([0xB0, 1, (ms // 50) % 128])))
    events.sort(key=lambda e: e[0])

    track, last = b"", 0
    for ms, message in events:
        tick = round(ms * ticks_per_ms)
        track += vlq(tick - last) + message
        last = tick
    track += b"\x00\xff\x2f\x00"
    tempo = b"\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00"
    header = (1).to_bytes(2, "big") + (2).to_bytes(2, "big") + (480).to_bytes(2, "big")
    with open(path, "wb") as f:
        f.write(chunk(b"MThd", header) + chunk(b"MTrk", tempo) + chunk(b"MTrk", track))
    return len(events)


def run(command, cwd):
    """Runs a command; returns (wall seconds, peak resident set in MiB)."""
    started = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(command)}")
    return wall, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    harness = os.path.join(build, "quorvella-harness")
    bare = os.path.join(build, "bench", "bare-render-loop")
    bundle = os.path.join(build, "instruments", "ReferenceSynth_artefacts", "Release", "VST3", "ReferenceSynth.vst3")

    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "dense.json")
        dense_script(script, 600)

        def render(seconds):
            return run([harness, "--render", f"--synth={bundle}", f"--script={script}", f"--seconds={seconds}"], work)

        # Each program is also timed rendering nothing: the difference is the cost of the render
        # itself, without process start-up and plugin loading. The commands take turns, round
        # after round, so that a slower spell of the machine meets all of them alike.
        def best(*commands):
            times = [[] for _ in commands]
            for _ in range(args.runs):
                for command, taken in zip(commands, times):
                    taken.append(run(command, work)[0])
            return [min(taken) for taken in times]

        harness_60, harness_0, bare_60, bare_0 = best(
            [harness, "--render", f"--synth={bundle}", f"--script={script}", "--seconds=60"],
            [harness, "--render", f"--synth={bundle}", f"--script={script}", "--seconds=0"],
            [bare, bundle, script, "60"],
            [bare, bundle, script, "0"])

        print(f"render speed, 60 s of the reference instrument (best of {args.runs} processes):")
        print(f"  {'':24} {'whole process':>14} {'0 s render':>11} {'60 s render alone':>18}")
        print(f"  {'harness --render':24} {harness_60 * 1000:11.1f} ms {harness_0 * 1000:8.1f} ms {(harness_60 - harness_0) * 1000:15.1f} ms")
        print(f"  {'bare processBlock loop':24} {bare_60 * 1000:11.1f} ms {bare_0 * 1000:8.1f} ms {(bare_60 - bare_0) * 1000:15.1f} ms")
        print(f"  ratio, whole process     {harness_60 / bare_60:8.3f}")
        print(f"  ratio, render alone      {(harness_60 - harness_0) / (bare_60 - bare_0):8.3f}  (target <= 1.10)")

        block_1, block_512 = best(
            [harness, "--render", f"--synth={bundle}", f"--script={script}", "--seconds=10", "--block-size=1"],
            [harness, "--render", f"--synth={bundle}", f"--script={script}", "--seconds=10", "--block-size=512"])
        print(f"block size, 10 s of the reference instrument (best of {args.runs} processes):")
        print(f"  --block-size=512  {block_512 * 1000:8.1f} ms")
        print(f"  --block-size=1    {block_1 * 1000:8.1f} ms  ({block_1 / block_512:.1f} x)")

        midi = os.path.join(work, "dense.mid")
        midi_events = dense_midi_file(midi, 600)
        midi_wall, midi_rss = run([harness, "--render", f"--synth={bundle}", f"--midi={midi}"], work)
        print(f"MIDI file render, 600 s ({midi_events} events, length from the file):")
        print(f"  {midi_wall * 1000:8.1f} ms, peak resident set {midi_rss:8.1f} MiB")

        short_rss = render(10)[1]
        long_rss = render(600)[1]
        print("render memory (peak resident set):")
        print(f"  10 s render   {short_rss:8.1f} MiB")
        print(f"  600 s render  {long_rss:8.1f} MiB")
        print(f"  ratio         {long_rss / short_rss:8.3f}  (target < 1.2)")


if __name__ == "__main__":
    main()
