#!/usr/bin/env bash
# A zelvar-cli study on a Slurm cluster: a job array whose task K runs shard
# K of N (zelvar-cli --shard slurm), and a job that merges the shards into
# the study once every task has ended (zelvar-cli merge).
#
#   bash scripts/slurm-study.sh [--tasks N] [--wait] OUTPUT.csv ZELVAR-CLI-ARGUMENTS...
#
#   bash scripts/slurm-study.sh --tasks 16 study.csv --spread C1=5,L1=2,k12=1 --seed 3 tolerance 1000000
#
# submits the array (16 tasks, default 4) and the merge, and prints their job
# ids. Task K writes its shard to OUTPUT.csv.parts/K.csv, and only when
# zelvar-cli ends with status 0, so a task that fails or is killed leaves no
# part; the merge then fails naming the shards that are missing, and
# OUTPUT.csv is written, whole, only when every shard is there (status 0).
# Each task's messages are in OUTPUT.csv.parts/task-K.log, the merge's in
# merge.log. With --wait the script waits for the merge and ends with its
# status. zelvar-cli is taken from PATH, or from ZELVAR_CLI; each task uses
# the processors that Slurm gives it (--cpus-per-task). sbatch's own options
# (partition, time limit, account) come from its SBATCH_* variables, e.g.
# SBATCH_PARTITION=short SBATCH_TIMELIMIT=30.
set -euo pipefail

usage="usage: slurm-study.sh [--tasks N] [--wait] OUTPUT.csv ZELVAR-CLI-ARGUMENTS..."

# Within the jobs: the script as the array's task or as the merge.
case ${1:-} in
--task)
    parts=$2
    shift 2
    cli=${ZELVAR_CLI:-zelvar-cli}
    task=${SLURM_ARRAY_TASK_ID:?the task runs as a task of a job array}
    jobs=()
    [[ -n ${SLURM_CPUS_PER_TASK:-} ]] && jobs=(--jobs "$SLURM_CPUS_PER_TASK")
    # The part appears only whole: a failed or killed shard leaves none.
    "$cli" "${jobs[@]}" --shard slurm "$@" >"$parts/$task.csv.partial"
    mv "$parts/$task.csv.partial" "$parts/$task.csv"
    exit 0
    ;;
--merge)
    parts=$2 tasks=$3 output=$4
    cli=${ZELVAR_CLI:-zelvar-cli}
    found=()
    for ((k = 0; k < tasks; k++)); do
        if [[ -f $parts/$k.csv ]]; then
            found+=("$parts/$k.csv")
        else
            echo "slurm-study: task $k left no part; its log ends:" >&2
            tail -n 3 "$parts/task-$k.log" >&2 || true
        fi
    done
    ((${#found[@]} > 0)) || { echo "slurm-study: no task left a part; the study is not merged" >&2; exit 1; }
    # The study appears only whole, from every shard.
    "$cli" merge "${found[@]}" >"$output.partial"
    mv "$output.partial" "$output"
    exit 0
    ;;
esac

tasks=4
wait=()
while (($# > 0)); do
    case $1 in
    --tasks) tasks=${2:?$usage}; shift 2 ;;
    --wait) wait=(--wait); shift ;;
    *) break ;;
    esac
done
(($# >= 2)) || { echo "$usage" >&2; exit 2; }
[[ $tasks =~ ^[1-9][0-9]*$ ]] || { echo "slurm-study: --tasks '$tasks' is not a number of tasks" >&2; exit 2; }
output=$(realpath -m "$1")
shift
parts=$output.parts
mkdir -p "$parts"
# Parts of an earlier run are no parts of this one.
rm -f "$parts"/*.csv "$parts"/*.partial "$parts"/*.log
script=$(realpath "$0")

array=$(sbatch --parsable --job-name=zelvar-study --array=0-$((tasks - 1)) --output="$parts/task-%a.log" \
    "$script" --task "$parts" "$@")
array=${array%%;*}
echo "slurm-study: job array $array runs $tasks shards into $parts"
merge=$(sbatch --parsable "${wait[@]}" --job-name=zelvar-merge --dependency="afterany:$array" \
    --output="$parts/merge.log" "$script" --merge "$parts" "$tasks" "$output") || status=$?
echo "slurm-study: job ${merge%%;*} merges them into $output once they have ended"
exit "${status:-0}"
