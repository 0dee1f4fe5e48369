#!/usr/bin/env bash
# Configuring with a compiler whose long double is not the x87 80-bit
# extended format stops at once with a message that says so (here the same
# compiler told to make long double the 64-bit double or a 128-bit quad).
# Usage: long_double_test.sh SOURCE_DIR CXX_COMPILER
set -euo pipefail
source=${1:?usage: long_double_test.sh SOURCE_DIR CXX_COMPILER}
compiler=${2:?usage: long_double_test.sh SOURCE_DIR CXX_COMPILER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "long_double_test: $*" >&2; exit 1; }

for flag in -mlong-double-64 -mlong-double-128; do
    status=0
    cmake -S "$source" -B "$work/$flag" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flag" \
        -DZELVAR_GUI=OFF -DZELVAR_TESTS=OFF -DZELVAR_BENCH=OFF >"$work/out" 2>&1 || status=$?
    [[ $status -ne 0 ]] || fail "configuring with $flag succeeded"
    tr -s ' \n' ' ' <"$work/out" | grep 'Zelvar computes in the x87 80-bit extended format' >/dev/null ||
        fail "configuring with $flag did not say why it stopped: $(cat "$work/out")"
done
echo "long_double_test: passed"
