#!/usr/bin/env bash
# One shard of a zelmora-study study per task of a Slurm job array (submit-study submits it):
#
#   sbatch --array=1-N study-shard.sbatch STUDY.toml OUTDIR [zelmora-study run options]
#
# Task K runs `zelmora-study run STUDY.toml --out OUTDIR --shard K/N`, which writes
# results.shard-K-of-N.csv and study.shard-K-of-N.json into OUTDIR (a folder every node sees).
# N is the array's size, or ZELMORA_SHARDS when set, so that some tasks of a split can be run
# again on their own (ZELMORA_SHARDS=8 sbatch --array=3,5 ...).
# Threads: the task's CPUs (--cpus-per-task), else the CPUs the job holds on the node.
# When OUTDIR already holds the shard's record the shard is resumed: a task that was stopped or
# requeued keeps the combinations it completed, and a complete shard ends at once.
# The program: $ZELMORA_STUDY, else zelmora-study on PATH.
#SBATCH --job-name=zelmora-shard
#SBATCH --ntasks=1
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: sbatch --array=1-N $0 STUDY.toml OUTDIR [options]" >&2; exit 2; }
: "${SLURM_ARRAY_TASK_ID:?not a task of a job array: submit with sbatch --array=1-N}"
study_file=$1 out=$2
shift 2
k=$SLURM_ARRAY_TASK_ID
n=${ZELMORA_SHARDS:-${SLURM_ARRAY_TASK_COUNT:?no array size}}
if ! [[ $n =~ ^[1-9][0-9]*$ && $k =~ ^[0-9]+$ ]] || ((k < 1 || k > n)); then
  echo "study-shard: task $k does not name a shard of 1 to $n; use --array=1-N" >&2
  exit 2
fi

options=(--out "$out" --shard "$k/$n")
threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-}}
[ -z "$threads" ] || options+=(--threads "$threads")
[ ! -e "$out/study.shard-$k-of-$n.json" ] || options+=(--resume)
exec "${ZELMORA_STUDY:-zelmora-study}" run "$study_file" "${options[@]}" "$@"
