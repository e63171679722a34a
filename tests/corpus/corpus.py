#!/usr/bin/env python3
"""Runs the harness on each instrument of the LV2 corpus and holds the verdicts to the committed
table: a render of a chord, a batch of two renders on one worker, and the check suite at level 5.

Usage: corpus.py HARNESS VERDICTS.md WORK_FOLDER [INSTRUMENT...]

VERDICTS.md holds the instruments (their packages, the --synth= that names each, the --plugin=
where a bundle holds several, and environment settings an instrument is run with) and every
verdict that is not "passed", each with its evidence; a verdict the table does not list is
expected to be "passed", and one the table gives as "failed or passed" may be either (a fault that
shows in some runs only). Prints one line per instrument and every verdict that differs from the
table, then exits 0 when none did, 1 when one did, 2 when the table or the arguments cannot be
read. With instrument names, only those run.
With CORPUS_RECORD=1 in the environment it prints the verdicts it got as table rows instead of
judging them (evidence left to fill in)."""

import json
import os
import re
import subprocess
import sys
import time

CHECK_LEVEL = 5
SILENT_RMS_DBFS = -90.0
TIME_LIMIT_S = 900


def table_rows(text, heading):
    """The rows of the Markdown table under the heading, as lists of cell texts."""
    rows, inside = [], False
    for line in text.splitlines():
        if line.startswith("#"):
            inside = line.lstrip("#").strip() == heading
            continue
        if inside and line.startswith("|"):
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if not all(re.fullmatch(r":?-+:?", cell) for cell in cells):
                rows.append(cells)
    return rows[1:]  # the header row


def unquoted(cell):
    return cell[1:-1] if cell.startswith("`") and cell.endswith("`") else cell


def read_table(path):
    text = open(path, encoding="utf-8").read()
    instruments = {}
    for row in table_rows(text, "Instruments"):
        name, package, synth, plugin, environment = (unquoted(cell) for cell in row[:5])
        settings = dict(setting.split("=", 1) for setting in environment.split()) if environment != "—" else {}
        instruments[name] = {"package": package, "synth": synth, "plugin": "" if plugin == "—" else plugin, "environment": settings}
    expected, unheld = {}, {}
    for row in table_rows(text, "Verdicts"):
        name, judged, verdict = (unquoted(cell) for cell in row[:3])
        if name not in instruments:
            raise ValueError(f"verdict for an instrument the table does not list: {name}")
        expected[(name, judged)] = verdict
    for row in table_rows(text, "Checks not held"):
        unheld[unquoted(row[0])] = row[1]
    if not instruments:
        raise ValueError("no instruments")
    return instruments, expected, unheld


def run(arguments, folder, environment):
    """The exit code, standard output and seconds of a harness command; code None when it ran
    past the corpus's own limit (the harness's time limits should end it long before)."""
    started = time.monotonic()
    try:
        result = subprocess.run(arguments, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env={**os.environ, **environment}, timeout=TIME_LIMIT_S, check=False)
    except subprocess.TimeoutExpired:
        return None, "", time.monotonic() - started
    return result.returncode, result.stdout.decode("utf-8", "replace"), time.monotonic() - started


def exit_verdict(code):
    return {None: f"ran past {TIME_LIMIT_S} s", 3: "hung", 4: "crashed"}.get(code, f"exit {code}")


def render_verdict(harness, instrument, folder, script):
    code, _, _ = run([harness, "--render", *instrument["options"], f"--script={script}",
                      "--out=render.wav", "--metrics=render.json"], folder, instrument["environment"])
    if code != 0:
        return exit_verdict(code)
    metrics = json.load(open(os.path.join(folder, "render.json"), encoding="utf-8"))
    return "passed" if metrics["rmsDbFs"] > SILENT_RMS_DBFS else "silent"


def batch_verdict(harness, instrument, folder, scripts):
    with open(os.path.join(folder, "jobs.jsonl"), "w", encoding="utf-8") as jobs:
        for index, script in enumerate(scripts):
            jobs.write(json.dumps({"id": f"job-{index}", "script": script, "out": f"batch-{index}.wav"}) + "\n")
    code, out, _ = run([harness, "--batch=jobs.jsonl", "--jobs=1", *instrument["options"]], folder, instrument["environment"])
    statuses = sorted({json.loads(line)["status"] for line in out.splitlines() if line.startswith('{"id"')})
    if code == 0 and statuses == ["rendered"]:
        return "passed"
    return (f"exit {code}" if code is not None else exit_verdict(code)) + ": " + ", ".join(statuses)


def check_verdicts(harness, instrument, folder):
    code, _, seconds = run([harness, "--check", f"--check-level={CHECK_LEVEL}", *instrument["options"],
                            "--report=check.json"], folder, instrument["environment"])
    verdicts = {"check": "passed" if code == 0 else exit_verdict(code)}
    if code in (0, 6):
        report = json.load(open(os.path.join(folder, "check.json"), encoding="utf-8"))
        verdicts.update({check["name"]: check["result"] for check in report["checks"]})
        reasons = {check["name"]: check.get("failure") or check.get("warning") or "" for check in report["checks"]}
    else:
        reasons = {}
    return verdicts, reasons, seconds


def main(arguments):
    if len(arguments) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    harness, table, work = os.path.abspath(arguments[0]), arguments[1], os.path.abspath(arguments[2])
    try:
        instruments, expected, unheld = read_table(table)
    except (OSError, ValueError, IndexError) as error:
        print(f"corpus: cannot read {table}: {error}", file=sys.stderr)
        return 2
    chosen = arguments[3:] or list(instruments)
    unknown = [name for name in chosen if name not in instruments]
    if unknown:
        print(f"corpus: not in the table: {', '.join(unknown)}", file=sys.stderr)
        return 2

    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "scripts")
    chord, a440 = (os.path.abspath(os.path.join(examples, name)) for name in ("chord.json", "a440.json"))
    recording = os.environ.get("CORPUS_RECORD") == "1"
    differences = 0

    for name in chosen:
        instrument = instruments[name]
        instrument["options"] = [f"--synth={instrument['synth']}"] + ([f"--plugin={instrument['plugin']}"] if instrument["plugin"] else [])
        folder = os.path.join(work, re.sub(r"[^A-Za-z0-9_.-]", "_", name))
        os.makedirs(folder, exist_ok=True)

        verdicts = {"render": render_verdict(harness, instrument, folder, chord),
                    "batch": batch_verdict(harness, instrument, folder, [chord, a440])}
        checks, reasons, seconds = check_verdicts(harness, instrument, folder)
        verdicts.update(checks)

        if recording:
            for judged, verdict in verdicts.items():
                if verdict != "passed":
                    print(f"| {name} | `{judged}` | {verdict} | {reasons.get(judged, '')} |")
            continue

        wrong = []
        for judged in sorted(set(verdicts) | {j for (n, j) in expected if n == name}):
            if judged in unheld:
                continue
            want, got = expected.get((name, judged), "passed"), verdicts.get(judged, "not run")
            if got not in want.split(" or "):
                wrong.append(f"  {judged}: expected {want}, got {got}" + (f" ({reasons[judged]})" if reasons.get(judged) else ""))
        print(f"{'DIFFERS' if wrong else 'HOLDS  '}  {name}  (check suite {seconds:.0f} s)", flush=True)
        for line in wrong:
            print(line, flush=True)
        differences += len(wrong)

    if not recording:
        print(f"corpus: {len(chosen)} instruments, {differences} verdicts differ from {table}")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
