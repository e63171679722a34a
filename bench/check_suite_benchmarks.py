#!/usr/bin/env python3
"""Wall-clock time of the whole check suite at levels 1, 5 and 10 on the reference instrument and
on any further VST3 bundles given, with each check's own time from the report (its supervised
copy's start and end included), and of the harness running realtimeSafety alone. The goals: level
5 within 15 s on two cores, realtimeSafety within 2 s. Prints figures; checks nothing. Run after
building:

    python3 bench/check_suite_benchmarks.py [--build build] [BUNDLE ...]
"""

import argparse
import json
import os
import subprocess
import tempfile
import time

LEVELS = (1, 5, 10)


def run_suite(harness, bundle, level, folder, only=None):
    """Seconds of one suite run and its report's checks."""
    command = [harness, "--check", "--synth=" + bundle, "--check-level=%d" % level, "--junit=" + os.path.join(folder, "junit.xml")]
    command += ["--check-only=" + only] if only else []
    started = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, cwd=folder)
    seconds = time.perf_counter() - started
    return seconds, json.loads(result.stdout)["checks"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("bundles", nargs="*")
    arguments = parser.parse_args()

    harness = os.path.abspath(os.path.join(arguments.build, "quorvella-harness"))
    reference = os.path.abspath(os.path.join(arguments.build, "instruments/ReferenceSynth_artefacts/Release/VST3/ReferenceSynth.vst3"))

    with tempfile.TemporaryDirectory() as folder:
        for bundle in [reference] + [os.path.abspath(b) for b in arguments.bundles]:
            print(os.path.basename(bundle))
            for level in LEVELS:
                seconds, checks = run_suite(harness, bundle, level, folder)
                slowest = sorted(checks, key=lambda c: -c.get("seconds", 0))[:3]
                print("  level %2d: %6.2f s   slowest: %s" % (level, seconds,
                      ", ".join("%s %.2f s" % (c["name"], c["seconds"]) for c in slowest)))
            seconds, checks = run_suite(harness, bundle, 5, folder, "realtimeSafety")
            print("  realtimeSafety alone: %.2f s (the check %.2f s)" % (seconds, checks[0].get("seconds", 0)))


if __name__ == "__main__":
    main()
