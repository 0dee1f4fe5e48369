#!/usr/bin/env bash
# The real window on a virtual X server: start zelvar, press Plot, check the
# plot area and the log on a screenshot, close the window, check the exit
# status; the plot area must also be, pixel for pixel, the picture that
# zelvar-cli saves. Then an Optimize run that keeps finding improvements,
# ended by closing the window (with the design dialog open) and by SIGTERM
# (with a nested run), and a run that finds nothing, ended by closing the
# window: the program ends within a second with status 0.
# Usage: window_e2e.sh ZELVAR ZELVAR_CLI. Exits 77 (skipped) when a tool is
# missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# Client-area geometry of the main window's controls.
readonly PLOT_X=184 PLOT_Y=8 PLOT_W=761 PLOT_H=321
readonly BPLOT_X=296 BPLOT_Y=336 BPLOT_W=105 BPLOT_H=25
readonly MEMO_X=408 MEMO_Y=336 MEMO_W=537 MEMO_H=313
readonly LIST_X=184 LIST_Y=336 ITEM_H=13
readonly BOPT_X=232 BOPT_Y=336 BUTTON1_X=296 BUTTON1_Y=368
readonly EDIT_X=56 ETOL2_Y=440 EATTEMPTS_Y=464

fail() { echo "window_e2e: $*" >&2; exit 1; }

if [[ "${1:-}" != --inner ]]; then
    zelvar=${1:?usage: window_e2e.sh ZELVAR ZELVAR_CLI}
    cli=${2:?usage: window_e2e.sh ZELVAR ZELVAR_CLI}
    for tool in xvfb-run xauth xdotool xprop import convert compare python3 timeout; do
        command -v "$tool" >/dev/null || { echo "window_e2e: $tool is missing, skipped"; exit 77; }
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Every wait inside is bounded; this bounds the whole run as well.
    timeout -k 5 100 xvfb-run -a -s '-screen 0 1280x1024x24' \
        bash "$0" --inner "$zelvar" "$cli" "$work"
    exit
fi

zelvar=$2
cli=$3
work=$4
cd "$work"

# The window goes to the virtual X server, whatever the caller's platform.
env -u QT_QPA_PLATFORM "$zelvar" >"$work/zelvar.out" 2>"$work/zelvar.err" &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zelvar magnifier optimizer$' | head -n 1) ||
    fail "the main window did not appear"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # sets X, Y, WIDTH, HEIGHT
# Docks and task bars show Zelvar's icon and find its menu entry zelvar.desktop.
# (grep reads the whole of xprop's output: with -q it could end first, and
# xprop's SIGPIPE fail the pipeline.)
xprop -id "$wid" _NET_WM_ICON | grep 'Icon (' >/dev/null || fail "the window has no icon"
[[ $(xprop -id "$wid" WM_CLASS) == 'WM_CLASS(STRING) = "zelvar", '* ]] ||
    fail "the window's class is not zelvar's: $(xprop -id "$wid" WM_CLASS)"
[[ $WIDTH -ge $((PLOT_X + PLOT_W)) && $HEIGHT -ge $((MEMO_Y + MEMO_H)) ]] ||
    fail "the window is ${WIDTH}x${HEIGHT}, too small for its controls"

# area SHOT LEFT TOP WIDTH HEIGHT OUT: the window's client-area rectangle.
area() { convert "$1" -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$6"; }
# pixel IMAGE X Y: the colour as six hex digits.
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info:; }
# count IMAGE HEX: how many pixels have exactly this colour.
count() { convert "$1" txt:- | grep -c "#$2" || true; }

shoot() { import -window root "$work/$1"; }
# first_paint NAME: waits for the first paint, at the window's first show,
# which draws the default picture; the screenshot stays as NAME.png.
first_paint() {
    for _ in $(seq 50); do
        shoot "$1.png"
        area "$1.png" $PLOT_X $PLOT_Y $PLOT_W $PLOT_H "$1-plot.png"
        [[ $(pixel "$1-plot.png" 80 50) == FFFF00 ]] && return
        sleep 0.2
    done
    fail "the main window did not paint"
}
first_paint before
area before.png $MEMO_X $MEMO_Y $MEMO_W $MEMO_H before-log.png

xdotool mousemove --window "$wid" $((BPLOT_X + BPLOT_W / 2)) $((BPLOT_Y + BPLOT_H / 2)) click 1

# Plot appends the expansions and the peak report: the log scrolls to them.
for _ in $(seq 50); do
    sleep 0.2
    shoot after.png
    area after.png $MEMO_X $MEMO_Y $MEMO_W $MEMO_H after-log.png
    changed=$(compare -metric AE before-log.png after-log.png null: 2>&1 || true)
    [[ $changed != 0 ]] && break
done
[[ $changed != 0 ]] || fail "the log did not change after Plot"
area after.png $PLOT_X $PLOT_Y $PLOT_W $PLOT_H plot.png

# The default picture: a black area with a white border, the yellow axes at
# x = 80 and y = 301, the six curves, and the white peak marker inside the frame.
expect_pixel() {
    local got
    got=$(pixel plot.png "$1" "$2")
    [[ $got == "$3" ]] || fail "plot area pixel ($1, $2) is $got, expected $3"
}
expect_pixel 0 0 FFFFFF
expect_pixel 760 320 FFFFFF
expect_pixel 80 20 FFFF00
expect_pixel 80 250 FFFF00
expect_pixel 600 301 FFFF00
expect_pixel 40 200 000000
convert plot.png -crop 670x290+81+11 +repage inside.png
black=$(count inside.png 000000)
(( black > 670 * 290 / 2 )) || fail "only $black black pixels inside the frame"
for colour in FF0000 00FF00 FFFF00; do
    n=$(count inside.png $colour)
    (( n >= 100 )) || fail "only $n pixels of #$colour inside the frame"
done
# The white ring of radius 3 around the VC3 peak: -10 V at 6.283 us, the pixel (361, 288).
convert plot.png -crop 9x9+357+284 +repage marker.png
n=$(count marker.png FFFFFF)
(( n >= 12 )) || fail "only $n white pixels around the VC3 peak"
n=$(count inside.png FFFFFF)
(( n <= 40 )) || fail "$n white pixels inside the frame: more than the peak marker"

# The same canvas code draws the window's picture and the tool's.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$cli" plot png "$work/cli.png" >/dev/null
differ=$(compare -metric AE plot.png cli.png null: 2>&1 || true)
[[ $differ == 0 ]] || fail "$differ pixels of the plot area differ from zelvar-cli's picture"

# mark, then ended: waits up to 10 s for zelvar to end; sets its exit status
# and the milliseconds from the mark to the end.
mark() { started=$(date +%s%N); }
ended() {
    for _ in $(seq 1000); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -0 "$pid" 2>/dev/null && fail "zelvar did not end within 10 s"
    ms=$((($(date +%s%N) - started) / 1000000))
    trap - EXIT
    status=0
    wait "$pid" || status=$?
}

mark
python3 "$here/close_window.py" "$wid"
ended
[[ $status -eq 0 ]] || fail "zelvar exited with status $status: $(cat "$work/zelvar.err")"
echo "window_e2e: closed at rest, ended after $ms ms"

# start: a fresh zelvar and its main window's id in $pid and $wid.
start() {
    env -u QT_QPA_PLATFORM "$zelvar" >"$work/zelvar.out" 2>"$work/zelvar.err" &
    pid=$!
    trap cleanup EXIT
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Zelvar magnifier optimizer$' | head -n 1) ||
        fail "the main window did not appear"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    # Input waits for the first paint, the sign that the window takes events
    # (a fixed pause is too short for a loaded machine).
    first_paint start
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
type_into() {
    click $((EDIT_X + 60)) $(($1 + 10))
    xdotool key ctrl+a type "$2"
}
# The run of C1 and L1 on the default circuit that keeps finding improvements.
accepting_run() {
    type_into $ETOL2_Y 1e-12
    type_into $EATTEMPTS_Y 50
    click $((LIST_X + 20)) $((LIST_Y + 2 + ITEM_H / 2))
    xdotool keydown ctrl
    click $((LIST_X + 20)) $((LIST_Y + 2 + ITEM_H + ITEM_H / 2))
    xdotool keyup ctrl
    click $((BOPT_X + 28)) $((BOPT_Y + 12))
}
# A run keeps the program busy, a window at rest is idle: at least 60 ms of
# CPU within ten seconds, counted from the run's start. An idle window takes
# a few milliseconds in that time; a run takes as much in the first second on
# a quiet machine, and still reaches it where the cores are shared five times
# over and the run waits for a starved X server (20 ms a second, measured).
busy() {
    local before after
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    for _ in $(seq 10); do
        sleep 1
        after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
        (((after - before) * 1000 / $(getconf CLK_TCK) >= 60)) && return
    done
    fail "no run in progress: $1"
}

start
click $((BUTTON1_X + 50)) $((BUTTON1_Y + 12))
timeout 10 xdotool search --sync --onlyvisible --name '^Ideal Magnifier Design$' >/dev/null ||
    fail "the design dialog did not open"
accepting_run
busy "before the close"
mark
python3 "$here/close_window.py" "$wid"
ended
[[ $status -eq 0 ]] || fail "zelvar closed during a run exited with status $status: $(cat "$work/zelvar.err")"
((ms < 5000)) || fail "zelvar closed during a run took $ms ms to end"
echo "window_e2e: closed during a run with the design dialog open, ended after $ms ms"

start
accepting_run
sleep 0.5
click $((BOPT_X + 28)) $((BOPT_Y + 12))
busy "before SIGTERM"
mark
kill -TERM "$pid"
ended
[[ $status -eq 0 ]] || fail "zelvar given SIGTERM during nested runs exited with status $status: $(cat "$work/zelvar.err")"
((ms < 5000)) || fail "zelvar given SIGTERM during nested runs took $ms ms to end"
echo "window_e2e: SIGTERM during nested runs, ended after $ms ms"

# A run that finds nothing (no element selected, a hundred million attempts a
# level) hears the close between its tries.
start
type_into $EATTEMPTS_Y 100000000
click $((BOPT_X + 28)) $((BOPT_Y + 12))
busy "before the close of a run that finds nothing"
mark
python3 "$here/close_window.py" "$wid"
ended
[[ $status -eq 0 ]] || fail "zelvar closed during a run that finds nothing exited with status $status"
((ms < 5000)) || fail "zelvar closed during a run that finds nothing took $ms ms to end"
echo "window_e2e: closed during a run that finds nothing, ended after $ms ms"
echo "window_e2e: passed"
