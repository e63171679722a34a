#!/usr/bin/env bash
# Runs a batch through a one-node Slurm cluster started on this machine, as a job array of
# shards, and checks the concatenated shard reports and every WAV and metrics file against the
# same batch run here without shards.
#
#   scripts/cluster-test.sh [HARNESS [SYNTH.vst3]]
#
# HARNESS defaults to $QUORVELLA_HARNESS, then build/quorvella-harness; SYNTH to
# $QUORVELLA_SYNTH_VST3, then the reference instrument in build/. SHARDS (default 4) sets the
# number of array tasks, CLUSTER_WAIT_SECONDS (default 180) how long they may take together,
# KEEP_CLUSTER_DIR=1 keeps the run's folder for a look afterwards.
#
# The cluster is private to the run: its own munge key and munged socket, a slurm.conf with its
# own ports and state, spool and log folders, all in one temporary folder that is removed, with
# the daemons stopped, however the script ends. Installs munge and Slurm from Debian if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

harness=${1:-${QUORVELLA_HARNESS:-build/quorvella-harness}}
synth=${2:-${QUORVELLA_SYNTH_VST3:-build/instruments/ReferenceSynth_artefacts/Release/VST3/ReferenceSynth.vst3}}
shards=${SHARDS:-4}
job_count=24
wait_seconds=${CLUSTER_WAIT_SECONDS:-180}

say() { echo "cluster-test: $*"; }
failure=""
fail() { failure=$*; echo "cluster-test: FAILED: $*" >&2; exit 1; }
# Interrupted, it still goes through the clean-up on exit.
trap 'failure=interrupted; exit 130' INT TERM

[ -x "$harness" ] || fail "no harness at $harness (build it first, or pass its path)"
[ -e "$synth" ] || fail "no instrument at $synth (build it first, or pass its path)"
# The array tasks run in other folders, so every path they get is absolute.
harness=$(realpath "$harness")
synth=$(realpath "$synth")

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# --- Packages -------------------------------------------------------------------------------
packages=(munge slurmctld slurmd slurm-client python3)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    # The packages' scripts would start the system-wide munged and slurmd, which this run does
    # not use (and slurmd without a configuration fails). Unless the machine already has a
    # policy about it, deny service starts for the length of the install.
    policy=""
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        policy=/usr/sbin/policy-rc.d
        trap '$SUDO rm -f "$policy"' EXIT
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" > /dev/null
        $SUDO chmod 755 "$policy"
    fi
    export DEBIAN_FRONTEND=noninteractive
    install_status=0
    { $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; } ||
        install_status=$?
    if [ -n "$policy" ]; then $SUDO rm -f "$policy"; trap - EXIT; fi
    [ "$install_status" -eq 0 ] || fail "could not install ${missing[*]}"
fi

# --- The run's folder and its clean-up ------------------------------------------------------
# munged insists that every folder above its socket is searchable by everyone, hence /tmp and
# mode 755; the key gets a folder of its own that only we can read.
run=$(mktemp -d /tmp/quorvella-cluster.XXXXXX)
chmod 755 "$run"
mkdir -m 700 "$run/key"
mkdir -p "$run/munge" "$run/slurm/state" "$run/slurm/spool" "$run/logs" \
         "$run/cluster/reports" "$run/cluster/logs" "$run/single"

# The daemons run in the foreground of background jobs, so their process ids are ours to stop.
pids=()
names=()
start_daemon() {
    local name=$1
    shift
    "$@" > "$run/logs/$name.stderr" 2>&1 &
    pids+=($!)
    names+=("$name")
}
running_job=""
show_logs() {
    # A daemon's log file, or what it said before it had one; then the array tasks' output.
    local f
    for name in "${names[@]}"; do
        f=$run/logs/$name.log
        [ -s "$f" ] || f=$run/logs/$name.stderr
        echo "----- $name: $f (last 40 lines)"
        tail -n 40 "$f"
    done
    for f in "$run"/cluster/logs/*; do
        [ -e "$f" ] || continue
        echo "----- $f (last 40 lines)"
        tail -n 40 "$f"
    done
}
cleanup() {
    local status=$?
    set +e
    # A job array still running is cancelled, and given time to go, before the daemons that
    # would clean up after it stop.
    if [ -n "$running_job" ]; then
        timeout 10 scancel "$running_job" 2> /dev/null
        for _ in $(seq 30); do
            [ -z "$(timeout 10 squeue -h -j "$running_job" -o %i 2> /dev/null)" ] && break
            sleep 0.5
        done
    fi
    # Newest first: slurmd, slurmctld, then munged, which the other two need while stopping.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null
        for _ in $(seq 50); do kill -0 "${pids[i]}" 2> /dev/null || break; sleep 0.1; done
        kill -9 "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    if [ "$status" -ne 0 ]; then
        show_logs >&2
        echo "cluster-test: FAILED: ${failure:-exit status $status} (logs above)" >&2
    fi
    if [ "${KEEP_CLUSTER_DIR:-0}" = 1 ]; then
        say "kept $run"
    else
        rm -rf "$run"
    fi
    exit "$status"
}
trap cleanup EXIT

# Polls COMMAND every half second until it succeeds, giving up after SECONDS_ or as soon as one
# of the daemons has gone.
wait_for() {
    local seconds_=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds_))
    until "$@"; do
        local i
        for i in "${!pids[@]}"; do
            kill -0 "${pids[i]}" 2> /dev/null || fail "${names[i]} exited while waiting for $what"
        done
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out after ${seconds_}s waiting for $what"
        sleep 0.5
    done
}

# --- munge ----------------------------------------------------------------------------------
socket=$run/munge/munge.socket
mungekey --create --keyfile="$run/key/munge.key"
start_daemon munged munged --foreground --socket="$socket" --key-file="$run/key/munge.key" \
    --pid-file="$run/munge/munged.pid" --seed-file="$run/munge/munged.seed"
wait_for 10 munged bash -c "munge -n -S '$socket' | unmunge -S '$socket' > /dev/null 2>&1"

# --- Slurm ----------------------------------------------------------------------------------
node=$(hostname -s)
cpus=$(nproc)
memory_mb=$(awk '/^MemTotal:/ { printf "%d", $2 / 1024 * 0.9 }' /proc/meminfo)
user=$(id -un)
# Two ports nothing listens on, so a Slurm already on this machine is left alone.
ports=$(python3 -c '
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks: s.bind(("", 0))
print(*(s.getsockname()[1] for s in socks))')
read -r ctld_port slurmd_port <<< "$ports"

export SLURM_CONF=$run/slurm/slurm.conf
cat > "$SLURM_CONF" << EOF
ClusterName=quorvella
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$run/slurm/state
SlurmdSpoolDir=$run/slurm/spool
SlurmctldPidFile=$run/slurm/slurmctld.pid
SlurmdPidFile=$run/slurm/slurmd.pid
SlurmctldDebug=info
SlurmdDebug=info
SlurmctldLogFile=$run/logs/slurmctld.log
SlurmdLogFile=$run/logs/slurmd.log
PlugStackConfig=$run/slurm/plugstack.conf
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
ReturnToService=2
MailProg=/bin/true
SlurmdParameters=config_overrides
MinJobAge=300
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory_mb State=UNKNOWN
PartitionName=quorvella Nodes=$node Default=YES MaxTime=10 State=UP
EOF
: > "$run/slurm/plugstack.conf"

start_daemon slurmctld slurmctld -D -f "$SLURM_CONF"
start_daemon slurmd slurmd -D -f "$SLURM_CONF" -N "$node"
node_idle() { [ "$(sinfo -h -n "$node" -o %T 2> /dev/null)" = idle ]; }
wait_for 30 "node $node to be idle in Slurm" node_idle
say "slurm is up: node $node with $cpus CPUs"

# --- The batch ------------------------------------------------------------------------------
# Short renders that vary in script, length and parameters. Outputs are relative paths, so the
# one jobs file writes into whichever folder it is run from.
jobs_file=$run/jobs.jsonl
python3 - "$repo/examples/scripts" "$job_count" > "$jobs_file" << 'EOF'
import json, sys
scripts_dir, count = sys.argv[1], int(sys.argv[2])
scripts = ["a440.json", "chord.json", "sidechain.json"]
for i in range(count):
    job = {"id": f"job{i:02d}", "out": f"out/job{i:02d}.wav",
           "script": f"{scripts_dir}/{scripts[i % 3]}",
           "seconds": [0.5, 0.75, 1][i // 3 % 3],
           "params": {"gain": round(0.05 + 0.01 * i, 2), "waveform": [0, 0.34, 0.67, 1][i // 2 % 4]}}
    print(json.dumps(job))
EOF

# The cluster run: one array task per shard, all in the shared cluster folder.
cat > "$run/shard.sh" << EOF
#!/bin/bash
exec "$harness" --batch="$jobs_file" --synth="$synth" --jobs=1 \\
    --shard=\$SLURM_ARRAY_TASK_ID/\$SLURM_ARRAY_TASK_COUNT \\
    --batch-report=reports/shard-\$SLURM_ARRAY_TASK_ID.jsonl
EOF
start=$SECONDS
running_job=$(sbatch --parsable --array=0-$((shards - 1)) --cpus-per-task=1 --time=5 \
    --job-name=quorvella-shard --chdir="$run/cluster" \
    --output="$run/cluster/logs/shard-%a.out" "$run/shard.sh") || fail "sbatch refused the job array"
array_job=$running_job
say "submitted job array $array_job with $shards shards"

# The same batch without shards, here, while the cluster works.
(cd "$run/single" && "$harness" --batch="$jobs_file" --synth="$synth" --batch-report=single.jsonl \
    > single.out 2>&1) || { tail -n 40 "$run/single/single.out" >&2; fail "the unsharded batch failed"; }

# sbatch --wait backs off to polling every several seconds; asking squeue is much quicker.
array_done() { local left; left=$(squeue -h -j "$array_job" -o %i) && [ -z "$left" ]; }
wait_for "$wait_seconds" "job array $array_job to finish" array_done
running_job=""
say "job array finished in $((SECONDS - start))s"

# Every array task must have completed with exit code 0. Without accounting, slurmctld still
# remembers finished jobs for MinJobAge seconds, one record per task.
states=$(scontrol -o show job "$array_job" | awk '{
    for (i = 1; i <= NF; i++) { eq = index($i, "="); field[substr($i, 1, eq - 1)] = substr($i, eq + 1) }
    print field["ArrayTaskId"], field["JobState"], field["ExitCode"] }' | sort -n)
echo "$states" | sed 's/^/  task /'
[ "$(echo "$states" | grep -c ' COMPLETED 0:0$')" -eq "$shards" ] ||
    fail "not every array task completed with exit code 0"

# --- The comparison -------------------------------------------------------------------------
cat "$run"/cluster/reports/shard-*.jsonl > "$run/cluster/report.jsonl"
python3 - "$run/cluster" "$run/single" "$job_count" << 'EOF' || fail "the cluster run differs from the single run"
import filecmp, json, os, sys
cluster, single, count = sys.argv[1], sys.argv[2], int(sys.argv[3])

def load(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]

def by_id(rows, name):
    jobs = {row["id"]: row for row in rows}
    if len(jobs) != len(rows):
        problems.append(f"{name}: a job id appears more than once")
    return jobs

problems = []
cluster_jobs = by_id(load(f"{cluster}/report.jsonl"), "cluster report")
single_jobs = by_id(load(f"{single}/single.jsonl"), "single report")
if set(cluster_jobs) != set(single_jobs) or len(cluster_jobs) != count:
    problems.append(f"job ids differ: cluster {sorted(cluster_jobs)}, single {sorted(single_jobs)}")

files = 0
for job_id in sorted(set(cluster_jobs) & set(single_jobs)):
    c, s = cluster_jobs[job_id], single_jobs[job_id]
    for name, row in (("cluster", c), ("single", s)):
        if row["status"] != "rendered":
            problems.append(f"{job_id}: {row['status']} in the {name} run: {row['messages']}")
    for key in ("line", "outputs", "options"):
        if c[key] != s[key]:
            problems.append(f"{job_id}: {key} differs: {c[key]!r} vs {s[key]!r}")
    if not {"out", "metrics"} <= set(s["outputs"]):
        problems.append(f"{job_id}: the report lacks its WAV or metrics file: {s['outputs']}")
    for path in s["outputs"].values():
        a, b = os.path.join(cluster, path), os.path.join(single, path)
        if not (os.path.isfile(a) and os.path.isfile(b)):
            problems.append(f"{job_id}: {path} is missing from {'the cluster' if not os.path.isfile(a) else 'the single'} run")
        elif not filecmp.cmp(a, b, shallow=False):
            problems.append(f"{job_id}: {path} differs between the runs")
        else:
            files += 1

for p in problems:
    print("  " + p, file=sys.stderr)
if problems:
    sys.exit(1)
print(f"  {len(cluster_jobs)} jobs rendered in both runs, {files} files byte-identical")
EOF
say "PASSED: $shards shards on Slurm match the unsharded batch"
