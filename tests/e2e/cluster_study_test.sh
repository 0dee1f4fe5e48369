#!/usr/bin/env bash
# A study on a cluster, with the real tools: a 20,000-case tolerance study
# run as 4 shards and merged is byte for byte the study of one process, and a
# shard that fails (status 1) or is killed makes the merge fail, naming it.
#
#   cluster_study_test.sh parallel ZELVAR_CLI SOURCE_DIR
#       the shards run by GNU parallel -j 4, merged by zelvar-cli merge;
#   cluster_study_test.sh slurm ZELVAR_CLI SOURCE_DIR
#       a one-node Slurm of its own (munged, slurmctld and slurmd under a
#       temporary folder, with its own slurm.conf and munge key, SLURM_CONF
#       exported) runs scripts/slurm-study.sh's job array and merge; the
#       daemons are stopped by their process ids however the test ends.
#       Skipped, saying why, where they cannot start (not root).
set -euo pipefail
usage="usage: cluster_study_test.sh parallel|slurm ZELVAR_CLI SOURCE_DIR"
mode=${1:?$usage}
cli=${2:?$usage}
source=${3:?$usage}
skip() { echo "cluster_study_test: $*, skipped"; exit 77; }
fail() { echo "cluster_study_test: $*" >&2; exit 1; }
case $mode in
parallel) needed=(parallel) ;;
slurm) needed=(munged slurmctld slurmd sbatch squeue scontrol scancel sinfo setpriv python3) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
for tool in "${needed[@]}"; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
if [[ $mode == slurm && $(id -u) -ne 0 ]]; then
    skip "Slurm's slurmd starts jobs as their users and munged keeps its key as root: they need root, and this is user $(id -un)"
fi

work=$(mktemp -d)
daemons=()
cleanup() {
    if ((${#daemons[@]} > 0)); then
        # Jobs first, so that no shard outlives the cluster; then the daemons, newest first.
        scancel --quiet --full --user="$(id -un)" 2>/dev/null || true
        for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
            kill "${daemons[i]}" 2>/dev/null || true
            for _ in $(seq 50); do
                kill -0 "${daemons[i]}" 2>/dev/null || break
                sleep 0.1
            done
            kill -KILL "${daemons[i]}" 2>/dev/null || true
        done
        wait 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP
# Each daemon is started through setpriv so that it dies with the test, even
# when the test is killed outright.

study=(--spread C1=5,L1=2,C2=5,L2=2,k12=1 --seed 3 tolerance 20000)
# The failures run on a smaller study: their point is the merge's refusal.
small=(--spread C1=5,L1=2,C2=5,L2=2,k12=1 --seed 3 tolerance 2000)
# Wall-clock times for the log: seconds since a start taken with `seconds`.
seconds() { date +%s%N; }
elapsed() {
    local ms=$((($(date +%s%N) - $1) / 1000000))
    printf '%d.%02d s' $((ms / 1000)) $((ms % 1000 / 10))
}

start=$(seconds)
"$cli" "${study[@]}" >"$work/one.csv"
echo "cluster_study_test: one process: $(wc -l <"$work/one.csv") lines in $(elapsed "$start")"

# A zelvar-cli whose shard 1 is killed once it has written 20,000 bytes (its
# output held in a named pipe, so that it is surely still running then) and
# whose shard 2 ends with status 1 (its output a full disk); every other
# shard is the real tool.
failing=$work/failing-cli
cat >"$failing" <<EOF
#!/usr/bin/env bash
shard=\${SLURM_ARRAY_TASK_ID:-\$FAILING_SHARD}
if [[ \$shard == 1 ]]; then
    pipe=\$(mktemp -u)
    mkfifo "\$pipe"
    '$cli' "\$@" >"\$pipe" &
    exec 3<"\$pipe"
    head -c 20000 <&3
    kill -KILL \$!
    wait \$! && status=0 || status=\$?
    exec 3<&-
    rm -f "\$pipe"
    exit \$status
fi
[[ \$shard == 2 ]] && exec '$cli' "\$@" >/dev/full
exec '$cli' "\$@"
EOF
chmod +x "$failing"

if [[ $mode == parallel ]]; then
    cd "$work"
    start=$(seconds)
    parallel -j 4 "'$cli' --shard {}/4 ${study[*]} > part{}.csv" ::: 0 1 2 3
    "$cli" merge part3.csv part1.csv part0.csv part2.csv >merged.csv
    echo "cluster_study_test: parallel -j 4 and merge: $(elapsed "$start")"
    cmp merged.csv one.csv || fail "the merged shards differ from one process's study"

    # Shard 1 killed, shard 2 failed: parallel counts two failed jobs, and
    # the merge names the failed part, then the killed one.
    status=0
    parallel -j 4 "FAILING_SHARD={} '$failing' --shard {}/4 ${small[*]} > small{}.csv" ::: 0 1 2 3 2>failed.log ||
        status=$?
    ((status == 2)) || fail "parallel ended with status $status for two failed shards: $(cat failed.log)"
    grep -qx 'zelvar-cli: Cannot write the study: No space left on device.' failed.log ||
        fail "the failed shard did not say why: $(cat failed.log)"
    merged=0
    "$cli" merge small0.csv small1.csv small2.csv small3.csv >/dev/null 2>merge.log || merged=$?
    ((merged == 1)) || fail "the merge of a failed shard ended with status $merged"
    [[ $(cat merge.log) == "zelvar-cli: small2.csv is empty: its shard wrote nothing, so it is incomplete." ]] ||
        fail "the merge of a failed shard says: $(cat merge.log)"
    "$cli" --shard 2/4 "${small[@]}" >small2.csv
    merged=0
    "$cli" merge small0.csv small1.csv small2.csv small3.csv >/dev/null 2>merge.log || merged=$?
    ((merged == 1)) || fail "the merge of a killed shard ended with status $merged"
    grep -qxE 'zelvar-cli: small1.csv ends (before case|inside the row of case) [0-9]+: shard 1/4 did not finish, so its part is incomplete.' \
        merge.log || fail "the merge of a killed shard says: $(cat merge.log)"
    echo "cluster_study_test: parallel passed"
    exit 0
fi

# A one-node cluster of its own. The key and the sockets lie in the test's
# folder (mode 700), the ports are free ones of the loopback interface.
cd "$work"
mkdir munge state spool log
dd if=/dev/urandom of=munge/munge.key bs=1024 count=1 status=none
chmod 400 munge/munge.key
setpriv --pdeathsig KILL -- munged --foreground --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
    --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/seed" --log-file="$work/log/munged.log" \
    >"$work/log/munged.out" 2>&1 &
daemons+=($!)
for _ in $(seq 100); do
    [[ -S $work/munge/socket ]] && break
    sleep 0.05
done
[[ -S $work/munge/socket ]] || fail "munged did not start: $(cat "$work/log/munged.out")"

read -r controller_port node_port < <(python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')
host=$(hostname)
cat >slurm.conf <<EOF
ClusterName=zelvar-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=zelvar-node NodeAddr=127.0.0.1 NodeHostname=$host CPUs=4 State=UNKNOWN
PartitionName=test Nodes=zelvar-node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
start=$(seconds)
setpriv --pdeathsig KILL -- slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
daemons+=($!)
setpriv --pdeathsig KILL -- slurmd -D -N zelvar-node -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
daemons+=($!)
logs() { tail -n 20 "$work"/log/*; }
for _ in $(seq 200); do
    [[ $(sinfo -h -o %T 2>/dev/null) == idle ]] && break
    sleep 0.1
done
[[ $(sinfo -h -o %T 2>/dev/null) == idle ]] || fail "the cluster did not come up: $(logs)"
echo "cluster_study_test: munged, slurmctld and slurmd up in $(elapsed "$start")"

# The job's state and exit code once it has ended (polled: sbatch --wait
# polls every few seconds).
ended() {
    local job=$1 state=
    for _ in $(seq 1200); do
        state=$(scontrol -o show job "$job" | grep -o 'JobState=[A-Z_]*' | head -n 1)
        [[ $state =~ ^JobState=(PENDING|RUNNING|CONFIGURING|COMPLETING)$ ]] || break
        sleep 0.1
    done
    scontrol -o show job "$job" | grep -oE '(JobState|ExitCode)=[^ ]*' | tr '\n' ' '
}

start=$(seconds)
ZELVAR_CLI=$cli bash "$source/scripts/slurm-study.sh" --tasks 4 study.csv "${study[@]}" >submitted.log
merge_job=$(sed -n 's/^slurm-study: job \([0-9]*\) merges.*/\1/p' submitted.log)
[[ -n $merge_job ]] || fail "slurm-study.sh submitted no merge: $(cat submitted.log)"
[[ $(ended "$merge_job") == "JobState=COMPLETED ExitCode=0:0 " ]] ||
    fail "the merge job ended as $(ended "$merge_job"): $(cat study.csv.parts/merge.log; logs)"
echo "cluster_study_test: Slurm array of 4 and merge: $(elapsed "$start")"
cmp study.csv one.csv || fail "the merged Slurm array differs from one process's study"

# Task 1 killed, task 2 failed: both tasks fail, and the merge, waited for,
# fails naming both shards.
status=0
ZELVAR_CLI=$failing bash "$source/scripts/slurm-study.sh" --tasks 4 --wait small.csv "${small[@]}" \
    >submitted.log 2>&1 || status=$?
((status == 1)) || fail "slurm-study.sh --wait ended with status $status for a failed merge: $(cat submitted.log)"
array_job=$(sed -n 's/^slurm-study: job array \([0-9]*\) runs.*/\1/p' submitted.log)
for task in 0 3; do
    [[ $(ended "${array_job}_$task") == "JobState=COMPLETED ExitCode=0:0 " ]] ||
        fail "task $task ended as $(ended "${array_job}_$task")"
done
[[ $(ended "${array_job}_1") == "JobState=FAILED ExitCode=137:0 " ]] ||
    fail "the killed task ended as $(ended "${array_job}_1")"
[[ $(ended "${array_job}_2") == "JobState=FAILED ExitCode=1:0 " ]] ||
    fail "the failed task ended as $(ended "${array_job}_2")"
grep -qx 'zelvar-cli: Cannot write the study: No space left on device.' small.csv.parts/task-2.log ||
    fail "the failed task did not say why: $(cat small.csv.parts/task-2.log)"
grep -qx 'zelvar-cli: Shards 1/4 and 2/4 are missing: no part holds them, so the study is incomplete.' \
    small.csv.parts/merge.log || fail "the merge says: $(cat small.csv.parts/merge.log)"
[[ ! -e small.csv ]] || fail "a failed merge wrote small.csv"
echo "cluster_study_test: slurm passed"
