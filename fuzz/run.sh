#!/usr/bin/env bash
# Builds the fuzz targets (clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them side by side for a
# bounded time each. Exits non-zero on any finding; the input that made it is
# left in fuzz/out/<target>/ and each target's log beside it.
#
#   bash fuzz/run.sh             20 seconds each (the test command's run)
#   bash fuzz/run.sh 600         ten minutes each
#   bash fuzz/run.sh 60 fuzz_formats
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_read_number fuzz_formats fuzz_analysis fuzz_circuit_file)
build=$root/build-fuzz
out=$root/fuzz/out

# The fuzz configuration of CMakePresets.json.
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --target "${targets[@]}" -j "$(nproc)")

export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for target in "${targets[@]}"; do
    # The seed corpus in the repository is only read; what the run finds
    # grows a working corpus under fuzz/out/.
    mkdir -p "$out/$target/corpus"
    dict=()
    case $target in
        fuzz_formats) ;;
        fuzz_circuit_file) dict=(-dict="$root/fuzz/circuit.dict") ;;
        *) dict=(-dict="$root/fuzz/numbers.dict") ;;
    esac
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 "${dict[@]}" -artifact_prefix="$out/$target/" \
        "$out/$target/corpus" "$root/fuzz/corpus/$target" >"$out/$target/log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        result="ok"
    else
        result="FINDING (see $out/$target/log)"
        status=1
    fi
    # The last status line (runs, cov:, ft:, corpus, exec/s) and the rate.
    echo "$target: $result"
    grep -E '^#[0-9]+' "$out/$target/log" | tail -1 || true
    grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$out/$target/log" || true
done
exit $status
