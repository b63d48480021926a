#!/usr/bin/env bash
# Joins the complete shards in OUTDIR into OUTDIR/results.csv and OUTDIR/study.json; submit-study
# submits it to start once the shard array has ended well:
#
#   sbatch --dependency=afterok:ARRAY_JOB_ID study-merge.sbatch OUTDIR
#
# The program: $ZELMORA_STUDY, else zelmora-study on PATH.
#SBATCH --job-name=zelmora-merge
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: sbatch $0 OUTDIR" >&2; exit 2; }
exec "${ZELMORA_STUDY:-zelmora-study}" merge "$1"
