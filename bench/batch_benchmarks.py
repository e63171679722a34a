#!/usr/bin/env python3
"""Batch benchmarks: 200 jobs of 2-second renders of the reference instrument, as separate
`--render` processes one after another against `--batch=` with one and two workers, fresh
instances or one reused; the same audio through a bare processBlock loop; where the rest of the
time goes; and a worker's memory after 20 and after 200 jobs. Prints figures; checks nothing.
Run after building the `benchmarks` target:

    python3 bench/batch_benchmarks.py [--build build] [--jobs 200] [--seconds 2]
"""

import argparse
import json
import os
import subprocess
import tempfile
import time

from render_benchmarks import dense_script, run


def write_jobs(path, count, seconds, script, folder, metrics=True):
    with open(path, "w") as f:
        for i in range(count):
            job = {"id": f"j{i}", "script": script, "seconds": seconds, "out": os.path.join(folder, f"j{i}.wav")}
            if not metrics:
                job["metrics"] = ""
            f.write(json.dumps(job) + "\n")


def batch(harness, bundle, jobs, work, *extra):
    """Runs a batch; returns (wall seconds, its summary)."""
    started = time.perf_counter()
    done = subprocess.run([harness, f"--batch={jobs}", f"--synth={bundle}", *extra], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    wall = time.perf_counter() - started
    lines = done.stdout.strip().splitlines()
    summary = json.loads(lines[-1])["summary"] if lines else {}
    if done.returncode != 0 or summary.get("rendered") != summary.get("jobs"):
        raise SystemExit(f"batch failed ({done.returncode}): {summary}")
    return wall, summary


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--jobs", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=2.0)
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    harness = os.path.join(build, "quorvella-harness")
    bare = os.path.join(build, "bench", "bare-render-loop")
    bundle = os.path.join(build, "instruments", "ReferenceSynth_artefacts", "Release", "VST3", "ReferenceSynth.vst3")
    n, seconds = args.jobs, args.seconds

    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "dense.json")
        dense_script(script, seconds)
        jobs = os.path.join(work, "jobs.jsonl")
        write_jobs(jobs, n, seconds, script, os.path.join(work, "out"))

        started = time.perf_counter()
        for i in range(n):
            run([harness, "--render", f"--synth={bundle}", f"--script={script}", f"--seconds={seconds}",
                 f"--out={os.path.join(work, 'separate', f'j{i}.wav')}",
                 f"--metrics={os.path.join(work, 'separate', f'j{i}.json')}"], work)
        separate = time.perf_counter() - started

        one, one_summary = batch(harness, bundle, jobs, work, "--jobs=1")
        two, two_summary = batch(harness, bundle, jobs, work, "--jobs=2")
        one_reused, _ = batch(harness, bundle, jobs, work, "--jobs=1", "--reuse-instance")
        two_reused, _ = batch(harness, bundle, jobs, work, "--jobs=2", "--reuse-instance")

        # The jobs' audio end to end: the same chord struck every job's length.
        every_job = os.path.join(work, "every-job.json")
        dense_script(every_job, seconds * n)
        bare_all = run([bare, bundle, every_job, str(seconds * n)], work)[0]
        bare_none = run([bare, bundle, every_job, "0"], work)[0]
        processing = bare_all - bare_none

        no_metrics = os.path.join(work, "jobs-no-metrics.jsonl")
        write_jobs(no_metrics, n, seconds, script, os.path.join(work, "out"), metrics=False)
        one_reused_no_metrics_file, _ = batch(harness, bundle, no_metrics, work, "--jobs=1", "--reuse-instance")

        few = os.path.join(work, "jobs-20.jsonl")
        write_jobs(few, 20, seconds, script, os.path.join(work, "out"))
        _, few_summary = batch(harness, bundle, few, work, "--jobs=1")

        print(f"batch throughput, {n} jobs of {seconds:g} s renders of the reference instrument "
              f"({os.cpu_count()} cores):")
        rows = [("separate --render processes", separate),
                ("--batch --jobs=1", one),
                ("--batch --jobs=2", two),
                ("--batch --jobs=1 --reuse-instance", one_reused),
                ("--batch --jobs=2 --reuse-instance", two_reused)]
        for name, wall in rows:
            print(f"  {name:36} {wall:8.2f} s  {n / wall:7.1f} jobs/s  {separate / wall:5.2f} x separate")
        print(f"  goal: --jobs=2 at least 1.8 x separate: {separate / two:.2f} x")
        print(f"the same audio ({seconds * n:g} s) through a bare processBlock loop: {processing:.2f} s")
        print(f"  --batch --jobs=1 / bare loop: {one / processing:.2f}; with --reuse-instance {one_reused / processing:.2f}")
        print("where one worker's time goes, per job:")
        per_job = lambda t: t / n * 1000.0
        print(f"  processBlock                                {per_job(processing):7.2f} ms")
        print(f"  a fresh instance (fresh - reused)           {per_job(one - one_reused):7.2f} ms")
        print(f"  writing the metrics file (reused - without) {per_job(one_reused - one_reused_no_metrics_file):7.2f} ms")
        print(f"  WAV writing, metrics, the job's round trip  {per_job(one_reused_no_metrics_file - processing):7.2f} ms")
        print(f"  a separate process instead (separate - batch --jobs=1) {per_job(separate - one):7.2f} ms")
        print("worker memory (resident, largest):")
        print(f"  after 20 jobs   {few_summary['largestWorkerMemoryMB']:8.1f} MiB")
        print(f"  after {n} jobs  {one_summary['largestWorkerMemoryMB']:8.1f} MiB")


if __name__ == "__main__":
    main()
