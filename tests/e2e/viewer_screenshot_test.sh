#!/usr/bin/env bash
# zelvar --viewer-screenshot FILE opens the waveform viewer on the default
# circuit, zoomed into the VC3 peak with both cursors placed, and saves it:
# a 1000 x 720 PNG whose curves show the red VC3 trace.
# Usage: viewer_screenshot_test.sh ZELVAR
set -euo pipefail
zelvar=${1:?usage: viewer_screenshot_test.sh ZELVAR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "viewer_screenshot_test: $*" >&2; exit 1; }
command -v convert >/dev/null || { echo "viewer_screenshot_test: convert is missing, skipped"; exit 77; }

QT_QPA_PLATFORM=offscreen timeout 60 "$zelvar" --viewer-screenshot "$work/shot.png" 2>/dev/null ||
    fail "zelvar --viewer-screenshot failed"
[[ $(convert "$work/shot.png" -format '%wx%h' info:) == 1000x720 ]] || fail "the picture is not 1000x720"
# Zoomed into the peak, the thick VC3 curve crosses the whole plot: at least
# five hundred pure red pixels (antialiasing softens only its edges).
red=$(convert "$work/shot.png" -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
      -format '%[fx:round(mean*w*h)]' info:)
(( red > 500 )) || fail "only $red red pixels"
QT_QPA_PLATFORM=offscreen "$zelvar" --viewer-screenshot 2>/dev/null && fail "a missing file name was accepted"
echo "viewer_screenshot_test: passed"
