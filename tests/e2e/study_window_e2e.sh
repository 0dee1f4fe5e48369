#!/usr/bin/env bash
# The study window on a virtual X server, as a user drives it: F7 over the
# main window opens it, F5 runs its sweep, Ctrl+Shift+S asks for a file in
# the toolkit's own dialog and saves the figure there: a 1200 x 640 PNG of
# the sweep's |VC3| curve. Closing the main window then ends the program
# with status 0.
# Usage: study_window_e2e.sh ZELVAR. Exits 77 (skipped) when a tool is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "study_window_e2e: $*" >&2; exit 1; }

if [[ "${1:-}" != --inner ]]; then
    zelvar=${1:?usage: study_window_e2e.sh ZELVAR}
    for tool in xvfb-run xauth xdotool convert python3 timeout; do
        command -v "$tool" >/dev/null || { echo "study_window_e2e: $tool is missing, skipped"; exit 77; }
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    timeout -k 5 100 xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" --inner "$zelvar" "$work"
    exit
fi

zelvar=$2
work=$3
cd "$work"

# waitwindow TITLE: the id of the visible window of that title, within 30 s.
waitwindow() { timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }
# focus ID DX DY: a click at (DX, DY) of a window's client area, which gives
# it the keyboard (there is no window manager).
focus() {
    eval "$(xdotool getwindowgeometry --shell "$1")"  # sets X, Y, WIDTH, HEIGHT
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
    sleep 0.3
}

env -u QT_QPA_PLATFORM "$zelvar" >"$work/zelvar.out" 2>"$work/zelvar.err" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
main=$(waitwindow 'Zelvar magnifier optimizer') || fail "the main window did not appear"
sleep 0.5
# The log, where a click changes nothing.
focus "$main" 676 492
xdotool key F7
study=$(waitwindow 'Study') || fail "F7 opened no study window"
# The figure's empty plot, which has no case to pick.
focus "$study" 550 300
xdotool key F5
xdotool key ctrl+shift+s
dialog=$(waitwindow 'Export picture') || fail "Ctrl+Shift+S opened no dialog"
sleep 0.5
xdotool type --delay 20 "$work/sweep.png"
xdotool key Return
for _ in $(seq 100); do
    [[ -s "$work/sweep.png" ]] && break
    sleep 0.1
done
[[ -s "$work/sweep.png" ]] || fail "no picture was written"
[[ $(convert "$work/sweep.png" -format '%wx%h' info:) == 1200x640 ]] || fail "the picture is not 1200x640"
# The sweep's |VC3| curve and its points' rims in the figure's blue.
blue=$(convert "$work/sweep.png" -fill black +opaque '#005AB4' -fill white -opaque '#005AB4' \
       -format '%[fx:round(mean*w*h)]' info:)
((blue > 1000)) || fail "only $blue pixels of the |VC3| curve"
echo "study_window_e2e: ran the sweep and saved its picture"

python3 "$here/close_window.py" "$main"
status=0
wait "$pid" || status=$?
trap - EXIT
[[ $status -eq 0 ]] || fail "zelvar ended with status $status: $(cat "$work/zelvar.err")"
echo "study_window_e2e: passed"
