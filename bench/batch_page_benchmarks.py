#!/usr/bin/env python3
"""Batch page benchmarks: how long the `--html=` page of a batch of 1,000, 10,000 and 100,000 jobs
takes to open in headless chromium (Debian's, offline), and what writing it adds to the batch. The
batches are lines that name no render (each a job line of the page) with a few short real renders
of the reference instrument among them. For each: the page's size, the batch's wall time without
and with the page, the time from the browser's start to its exit with the page's document
(`--dump-dom`, which waits for the page's script), the same for an empty page (the browser's own
start), and the time the page's script marks on its body (`data-load-ms`: from the page's start to
the end of its first view). Best of `--runs` each. Prints figures; checks nothing. Run after
building the harness and the reference instrument:

    python3 bench/batch_page_benchmarks.py [--build build] [--jobs 1000 10000 100000] [--runs 3]
"""

import argparse
import json
import os
import re
import subprocess
import tempfile
import time


def write_jobs(path, lines, real=4):
    every = lines // real
    with open(path, "w") as f:
        for i in range(1, lines + 1):
            if i % every == 0:
                job = {"id": f"real-{i}", "out": f"out/real-{i}.wav", "seconds": 0.1}
            else:
                job = {"id": f"job-{i:06d}", "bogus": 1}
            f.write(json.dumps(job) + "\n")


def timed(command, **kwargs):
    started = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **kwargs)
    return time.perf_counter() - started, result.stdout


def open_page(url, work):
    """Seconds from the browser's start to its exit with the document, and the page's own mark."""
    profile = tempfile.mkdtemp(dir=work)
    seconds, dom = timed(["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          f"--user-data-dir={profile}", "--window-size=1280,1600", "--dump-dom", url],
                         env={**os.environ, "HOME": profile})
    mark = re.search(r'data-load-ms="(\d+)"', dom)
    return seconds, int(mark.group(1)) if mark else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--jobs", type=int, nargs="+", default=[1000, 10000, 100000])
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    harness = os.path.join(build, "quorvella-harness")
    bundle = os.path.join(build, "instruments", "ReferenceSynth_artefacts", "Release", "VST3", "ReferenceSynth.vst3")

    with tempfile.TemporaryDirectory() as work:
        empty = os.path.join(work, "empty.html")
        with open(empty, "w") as f:
            f.write("<!DOCTYPE html><title>empty</title>")
        browser_start = min(open_page("file://" + empty, work)[0] for _ in range(args.runs))
        print(f"browser start and exit with an empty page: {browser_start:.2f} s")
        print(f"{'jobs':>8} {'page MB':>8} {'batch s':>8} {'+page s':>8} {'open s':>8} {'script ms':>10}")

        for count in args.jobs:
            jobs = os.path.join(work, f"jobs-{count}.jsonl")
            page = os.path.join(work, f"page-{count}.html")
            write_jobs(jobs, count)
            base = [harness, f"--batch={jobs}", f"--synth={bundle}"]
            without = min(timed(base, cwd=work)[0] for _ in range(args.runs))
            with_page = min(timed(base + [f"--html={page}"], cwd=work)[0] for _ in range(args.runs))
            opened = [open_page("file://" + page, work) for _ in range(args.runs)]
            print(f"{count:>8} {os.path.getsize(page) / 1e6:>8.1f} {without:>8.2f} {with_page - without:>8.2f} "
                  f"{min(o[0] for o in opened):>8.2f} {min(o[1] for o in opened if o[1] is not None):>10}")


if __name__ == "__main__":
    main()
