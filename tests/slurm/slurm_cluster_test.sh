#!/usr/bin/env bash
# A study on a real single-node Slurm cluster started here: munged, slurmctld and slurmd, each
# with its own key, configuration, sockets, state and logs in a scratch folder and on free ports.
# scripts/slurm/submit-study runs a small study as four shards and a merge job; the merged
# results.csv must be byte for byte the results.csv of the same study run directly.
#
#   slurm_cluster_test.sh ZELMORA_STUDY SUBMIT_STUDY KEEP_DIR
#
# Every daemon started here is stopped on exit, whatever the outcome, and the scratch folder is
# removed; a failed run's logs, configuration and job output are first copied to a new folder
# under KEEP_DIR, which is printed. Every wait has a deadline, so the script always ends itself
# well within ctest's timeout. Exits 77 (skipped) when not root or Slurm or munge is missing.
set -euo pipefail

study_program=$(realpath -e -- "$1")
submit=$(realpath -e -- "$2")
keep_dir=$3
PATH=$PATH:/usr/sbin:/sbin

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the daemons run as root; run as root"
for tool in munged munge unmunge slurmctld slurmd sbatch squeue scontrol sinfo scancel; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian packages slurm-wlm and munge)"
done

# Nothing of an enclosing Slurm job or of the caller's sbatch defaults reaches this cluster.
while read -r name; do
  unset "$name"
done < <(compgen -e | grep -E '^(SLURM|SBATCH|SALLOC|SRUN)_' || true)

scratch=$(mktemp -d /tmp/zelmora-slurm.XXXXXX)
chmod 0755 "$scratch" # munged wants its socket reachable by every user
mkdir -p "$scratch"/{etc,munge,log,run,state,spool}
export SLURM_CONF=$scratch/etc/slurm.conf
daemon_names=() daemon_pids=()

log() { echo "[$(date +%T)] $*"; }

# Jobs first (slurmd leaves running jobs behind when it stops), then slurmd, slurmctld, munged,
# each by the process id it was started with, TERM and then KILL after a deadline.
stop_everything() {
  local status=$? i pid
  set +e
  trap - EXIT INT TERM
  if ((${#daemon_pids[@]} >= 2)) && kill -0 "${daemon_pids[1]}" 2>/dev/null; then
    local ids
    ids=$(squeue -h -o %F 2>/dev/null | sort -u)
    if [ -n "$ids" ]; then
      # shellcheck disable=SC2086 # one id per word
      scancel $ids 2>/dev/null
      local end=$((SECONDS + 20))
      while [ -n "$(squeue -h 2>/dev/null)" ] && ((SECONDS < end)); do sleep 0.2; done
    fi
  fi
  for ((i = ${#daemon_pids[@]} - 1; i >= 0; i--)); do
    pid=${daemon_pids[i]}
    log "stopping ${daemon_names[i]}"
    kill -TERM "$pid" 2>/dev/null || continue
    local end=$((SECONDS + 15))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      log "${daemon_names[i]} ($pid) did not stop on TERM; killing it"
      kill -KILL "$pid"
    fi
    wait "$pid" 2>/dev/null
  done
  # Job steps that outlived their slurmd still hold files of the scratch folder open.
  for pid in $(find /proc/[0-9]*/fd -lname "$scratch/*" 2>/dev/null | cut -d/ -f3 | sort -u); do
    log "killing $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)), left by the jobs"
    kill -KILL "$pid" 2>/dev/null
  done
  if ((status != 0)); then
    local kept
    kept=$keep_dir/failed-run-$(date +%Y%m%d-%H%M%S)-$$
    mkdir -p "$kept"
    cp -r "$scratch"/{etc,log,out,direct} "$kept"/ 2>/dev/null
    log "FAILED (status $status); logs, configuration and job output kept in $kept"
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap stop_everything EXIT
trap 'exit 143' INT TERM

fail() {
  log "FAIL: $*"
  exit 1
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND until it succeeds, failing after SECONDS or as
# soon as a daemon started here has died.
wait_for() {
  local seconds=$1 what=$2 i
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    for i in "${!daemon_pids[@]}"; do
      kill -0 "${daemon_pids[i]}" 2>/dev/null || fail "${daemon_names[i]} died while waiting for $what"
    done
    ((SECONDS < end)) || fail "no $what within $seconds s"
    sleep 0.2
  done
}

# start NAME COMMAND...: runs a daemon in the foreground of a background process.
start() {
  local name=$1
  shift
  "$@" >"$scratch/log/$name.out" 2>&1 &
  daemon_names+=("$name")
  daemon_pids+=($!)
}

# A TCP port that nothing on this machine listens on, outside the usual ranges.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && [[ " $* " != *" $port "* ]]; then
      echo "$port"
      return
    fi
  done
  fail "no free TCP port"
}

host=$(hostname -s)
ctld_port=$(free_port)
slurmd_port=$(free_port "$ctld_port")
socket=$scratch/munge/munge.socket

# munged with a key of its own.
head -c 1024 /dev/urandom >"$scratch/munge/munge.key"
chmod 0400 "$scratch/munge/munge.key"
start munged munged --foreground --force --key-file="$scratch/munge/munge.key" \
  --socket="$socket" --pid-file="$scratch/run/munged.pid" --seed-file="$scratch/munge/munged.seed"
munge_works() { munge -n -S "$socket" 2>/dev/null | unmunge -S "$socket" >/dev/null 2>&1; }
wait_for 20 "munge credential" munge_works

# The node is addressed by 127.0.0.1, so the host name need not resolve.
cat >"$SLURM_CONF" <<EOF
ClusterName=zelmoratest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/run/slurmctld.pid
SlurmdPidFile=$scratch/run/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
PlugStackConfig=$scratch/etc/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=zelmora Nodes=$host Default=YES MaxTime=10 State=UP
EOF
echo "CgroupPlugin=cgroup/v1" >"$scratch/etc/cgroup.conf"
: >"$scratch/etc/plugstack.conf"

start slurmctld slurmctld -D -c -f "$SLURM_CONF"
ctld_up() { scontrol ping 2>/dev/null | grep -q 'is UP'; }
wait_for 30 "slurmctld answering" ctld_up
start slurmd slurmd -D -N "$host" -f "$SLURM_CONF"
node_idle() { [[ $(sinfo -h -N -n "$host" -o %T 2>/dev/null) == idle ]]; }
wait_for 45 "idle node $host" node_idle
log "cluster up: node $host, slurmctld on port $ctld_port, slurmd on port $slurmd_port"

# Eight combinations of a few hundred animals each: a fraction of a second of work in all. Both
# runs give the seed on the command line over the file's, so the shards must receive the options
# passed through submit-study.
study=$scratch/etc/study.toml
cat >"$study" <<'EOF'
seed = 5
algorithm = ["ahead", "random"]
net_length = [1000, 2500]
soak_hours = [1, 2]
trials = 400
EOF
"$study_program" run "$study" --seed 3 --out "$scratch/direct" >"$scratch/log/direct.out" 2>&1 ||
  fail "the direct run failed: $(cat "$scratch/log/direct.out")"

# submit_and_wait SEED: submits the study as four shards and a merge job into out/ and waits until
# no job is left; sets array and merge to the job ids, states to the shard tasks' ending states
# ("4 COMPLETED") and merge_state to the merge job's.
submit_and_wait() {
  local submitted
  submitted=$(ZELMORA_STUDY=$study_program ZELMORA_SBATCH_OPTIONS="--cpus-per-task=1 --time=5" \
    "$submit" "$study" "$scratch/out" 4 --seed "$1") || fail "submit-study failed: $submitted"
  echo "$submitted"
  array=$(sed -n 's/^shard array job: \([0-9]*\) .*/\1/p' <<<"$submitted")
  merge=$(sed -n 's/^merge job: \([0-9]*\)$/\1/p' <<<"$submitted")
  [[ -n $array && -n $merge ]] || fail "no job ids in submit-study's output"
  wait_for 60 "end of the jobs" no_jobs_left
  states=$(scontrol -o show job "$array" | grep -o 'JobState=[A-Z_]*' | cut -d= -f2 | sort |
    uniq -c | awk '{printf "%s%s %s", sep, $1, $2; sep = ", "}')
  merge_state=$(scontrol -o show job "$merge" | grep -o 'JobState=[A-Z_]*' | cut -d= -f2)
  log "shard tasks: $states; merge job: $merge_state"
}
no_jobs_left() { [[ -z $(squeue -h 2>/dev/null) ]] && squeue >/dev/null 2>&1; }
logs=$scratch/out/slurm-logs

submit_and_wait 3
[[ $states == "4 COMPLETED" ]] || fail "not every shard task completed: $states"
[[ $merge_state == COMPLETED ]] || fail "the merge job did not complete: $merge_state"
# Four different shards ran, one thread each (one CPU per task), and the merge joined them.
for k in 1 2 3 4; do
  grep -q "^Finished: 2 of 2 combinations of shard $k-of-4, 800 trials, .* 1 thread)" \
    "$logs/shard-$k.$array.out" || fail "shard $k's output: $(cat "$logs/shard-$k.$array.out")"
done
grep -q '^Merged 4 shards: 8 combinations, 3200 trials' "$logs/merge.$merge.out" ||
  fail "merge output: $(cat "$logs/merge.$merge.out")"
cmp "$scratch/direct/results.csv" "$scratch/out/results.csv" ||
  fail "the merged results.csv differs from the direct run's"
log "the merged results.csv equals the direct run's"

# Submitted again into the same folder, the shards resume what is there; with another seed they
# refuse, the merge job is cancelled, and the results stay as they were.
submit_and_wait 4
[[ $states == "4 FAILED" && $merge_state == CANCELLED ]] ||
  fail "another seed into the same folder: shard tasks $states, merge job $merge_state"
grep -q 'a different study or seed' "$logs/shard-2.$array.out" ||
  fail "shard 2's output: $(cat "$logs/shard-2.$array.out")"
cmp "$scratch/direct/results.csv" "$scratch/out/results.csv" ||
  fail "a refused study changed results.csv"
log "PASS"
