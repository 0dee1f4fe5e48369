#!/usr/bin/env bash
# zelvar --screenshot FILE presses Plot and saves the window's client area:
# a 953 x 657 PNG whose plot area shows the default picture.
# Usage: screenshot_test.sh ZELVAR
set -euo pipefail
zelvar=${1:?usage: screenshot_test.sh ZELVAR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "screenshot_test: $*" >&2; exit 1; }
command -v convert >/dev/null || { echo "screenshot_test: convert is missing, skipped"; exit 77; }

QT_QPA_PLATFORM=offscreen timeout 60 "$zelvar" --screenshot "$work/shot.png" 2>/dev/null ||
    fail "zelvar --screenshot failed"
[[ $(convert "$work/shot.png" -format '%wx%h' info:) == 953x657 ]] || fail "the picture is not 953x657"
# The plot area starts at (184, 8): its yellow axis at x = 80 and the black background.
[[ $(convert "$work/shot.png" -format '%[hex:p{264,100}]' info:) == FFFF00 ]] || fail "no yellow axis"
[[ $(convert "$work/shot.png" -format '%[hex:p{200,200}]' info:) == 000000 ]] || fail "no black background"
QT_QPA_PLATFORM=offscreen "$zelvar" --screenshot 2>/dev/null && fail "a missing file name was accepted"
# A full disk is reported, not taken for success.
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$zelvar" --screenshot /dev/full 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "a screenshot to /dev/full ended with status $status"
grep -q '^zelvar: cannot write /dev/full: ' "$work/err" || fail "no reason for the failed screenshot: $(cat "$work/err")"
echo "screenshot_test: passed"
