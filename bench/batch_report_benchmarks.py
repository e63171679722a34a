#!/usr/bin/env python3
"""Batch report benchmarks: what `--batch-report=` and `--junit=` cost in a batch of 10,000 and of
100,000 lines, nearly all of them lines that name no render (each still a line of both reports)
with a few hundred real jobs (short renders of the reference instrument) spread among them. Both
reports should cost time in proportion to their lines: what they add to the 100,000-line batch
about ten times what they add to the 10,000-line one, and the real jobs rendered as fast at the
batch's end as at its start, however long the report has grown (`--real 20000 --lines 20000`: a
batch of real jobs alone). Prints figures; checks nothing. Run after building the harness and the
reference instrument:

    python3 bench/batch_report_benchmarks.py [--build build] [--real 200] [--lines 10000 100000]
"""

import argparse
import json
import os
import subprocess
import tempfile
import time


def write_jobs(path, lines, real):
    """`lines` lines, `real` of them short renders spread evenly, the rest lines that name none."""
    every = lines // real
    with open(path, "w") as f:
        for i in range(lines):
            if i % every == every // 2 and i // every < real:
                job = {"id": f"real-{i}", "out": f"out/real-{i}.wav", "seconds": 0.1}
            else:
                job = {"id": f"bad-{i}", "bogus": 1}
            f.write(json.dumps(job) + "\n")


def batch(harness, bundle, jobs, work, extra):
    """Runs a batch; returns its wall seconds and when each real job's line arrived."""
    started = time.perf_counter()
    arrivals = []
    with subprocess.Popen([harness, f"--batch={jobs}", f"--synth={bundle}", *extra], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True) as process:
        for line in process.stdout:
            if line.startswith('{"id": "real-'):
                arrivals.append(time.perf_counter() - started)
    wall = time.perf_counter() - started
    if process.returncode not in (0, 2):
        raise SystemExit(f"batch ended with {process.returncode}")
    return wall, arrivals


def rate(arrivals, start, end):
    """Real jobs per second between the given shares of them."""
    first, last = int(len(arrivals) * start), int(len(arrivals) * end) - 1
    return (last - first) / (arrivals[last] - arrivals[first]) if arrivals[last] > arrivals[first] else float("inf")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--real", type=int, default=200)
    parser.add_argument("--lines", type=int, nargs="+", default=[10_000, 100_000])
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    harness = os.path.join(build, "quorvella-harness")
    bundle = os.path.join(build, "instruments", "ReferenceSynth_artefacts", "Release", "VST3", "ReferenceSynth.vst3")
    reports = [("no reports", []),
               ("--batch-report=", ["--batch-report=report.jsonl"]),
               ("--junit=", ["--junit=report.xml"]),
               ("both", ["--batch-report=report.jsonl", "--junit=report.xml"])]

    print(f"batch reports, {args.real} real jobs (0.1 s renders) among lines that name no render "
          f"({len(os.sched_getaffinity(0))} cores):")
    print(f"  {'lines':>7}  {'reports':16} {'wall':>8}  {'per line':>9}  {'over none':>9}  "
          f"{'real jobs/s, first fifth':>24}  {'last fifth':>10}")
    walls = {}
    for lines in args.lines:
        with tempfile.TemporaryDirectory() as work:
            jobs = os.path.join(work, "jobs.jsonl")
            write_jobs(jobs, lines, args.real)
            for name, extra in reports:
                wall, arrivals = batch(harness, bundle, jobs, work, extra)
                walls[(lines, name)] = wall
                over = wall - walls[(lines, "no reports")]
                print(f"  {lines:7}  {name:16} {wall:7.2f} s  {wall / lines * 1e6:6.1f} us  {over:7.2f} s  "
                      f"{rate(arrivals, 0.0, 0.2):24.1f}  {rate(arrivals, 0.8, 1.0):10.1f}")

    smallest, largest = min(args.lines), max(args.lines)
    if smallest != largest:
        print(f"  {largest} lines against {smallest} (linear: {largest / smallest:g} x):")
        for name, _ in reports:
            added = lambda lines: walls[(lines, name)] - walls[(lines, "no reports")]
            ratio = f"{added(largest) / added(smallest):6.2f} x" if name != "no reports" and added(smallest) > 0 else "     -"
            print(f"    {name:16} wall {walls[(largest, name)] / walls[(smallest, name)]:6.2f} x, over none {ratio}")


if __name__ == "__main__":
    main()
