#!/usr/bin/env bash
# zelvar-cli on emulated processors (qemu's user mode): on one without SSE3
# a build for SSE3 writes its one line and ends with status 1 before doing
# anything else, and a build without it runs; on one with SSE3 both run and
# write what they write natively, byte for byte.
# Usage: sse3_test.sh ZELVAR_CLI ON|OFF (whether the build is for SSE3)
set -euo pipefail
cli=${1:?usage: sse3_test.sh ZELVAR_CLI ON|OFF}
built_for_sse3=${2:?usage: sse3_test.sh ZELVAR_CLI ON|OFF}
if ! command -v qemu-x86_64 >/dev/null; then
    echo "sse3_test: skipped: no qemu-x86_64 (Debian's qemu-user) to emulate a processor without SSE3"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "sse3_test: $*" >&2; exit 1; }

# The same x86-64 model with and without SSE3 (pni).
with=qemu64,+pni
without=qemu64,-pni
message="This build of Zelvar needs a processor with SSE3, which this one lacks; build it with cmake -DZELVAR_SSE3=OFF to run it here."

for action in plot --version; do
    "$cli" "$action" >"$work/native.out" 2>"$work/native.err"
    for model in "$with" "$without"; do
        status=0
        qemu-x86_64 -cpu "$model" "$cli" "$action" >"$work/out" 2>"$work/err" || status=$?
        if [[ $built_for_sse3 == ON && $model == "$without" ]]; then
            [[ $status -eq 1 ]] || fail "$action on $model: status $status, not 1"
            [[ ! -s "$work/out" ]] || fail "$action on $model wrote to standard output: $(cat "$work/out")"
            [[ "$(cat "$work/err")" == "$message" ]] || fail "$action on $model said: $(cat "$work/err")"
            [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$action on $model: not one line"
        else
            [[ $status -eq 0 ]] || fail "$action on $model: status $status: $(cat "$work/err")"
            cmp -s "$work/out" "$work/native.out" || fail "$action on $model: another output than natively"
            cmp -s "$work/err" "$work/native.err" || fail "$action on $model: other messages than natively"
        fi
    done
done
echo "sse3_test: passed"
