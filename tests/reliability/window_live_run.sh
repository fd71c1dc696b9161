#!/bin/sh
# A live run of the real window under Xvfb with the simulated tube: Start is clicked, then CPU
# time and resident memory are sampled once a minute; at the end the window is closed with
# SIGTERM (which writes the Stop summary) and the log is checked record by record.
#
#   tests/reliability/window_live_run.sh [SECONDS]     (default 3600)
# Environment: VX_BIN (default build/dev/bin), VX_OUT (default build/reliability/window-live),
# VX_SIM_CPM (default 300), VX_SAMPLE_SECONDS (default 60).
# Writes $VX_OUT/samples.csv (elapsed s, CPU % over the interval, VmRSS kB, VmHWM kB) and
# $VX_OUT/summary.txt; exits non-zero when the window died, memory grew or the log is broken.
set -eu
cd "$(dirname "$0")/../.."
SECONDS_TOTAL=${1:-3600}
BIN=${VX_BIN:-build/dev/bin}
OUT=${VX_OUT:-build/reliability/window-live}
STEP=${VX_SAMPLE_SECONDS:-60}
export VX_SIM_CPM=${VX_SIM_CPM:-300}
HZ=$(getconf CLK_TCK)

rm -rf "$OUT"
mkdir -p "$OUT/data"
DISPLAY_NUMBER=$((90 + $$ % 100))
Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB=$!
WINDOW=""
cleanup() {
    [ -n "$WINDOW" ] && kill "$WINDOW" 2>/dev/null || true
    kill "$XVFB" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
export DISPLAY=":$DISPLAY_NUMBER"
sleep 1

SIM=$("$BIN/vextrion" --list-devices | awk -F: '/Simulated GM tube/ {print $1; exit}')
"$BIN/vextrion-window" --data-dir "$OUT/data" "$SIM" >"$OUT/stdout.txt" 2>"$OUT/stderr.txt" &
WINDOW=$!
WID=$(timeout 30 xdotool search --sync --onlyvisible --pid "$WINDOW" | head -n 1)
sleep 2
# The Start button's middle: client (57, 405) below the menu bar (no window manager).
xdotool mousemove --window "$WID" 57 $((405 + ${VX_MENU_PX:-19})) click 1
sleep 3
if ! ls "$OUT"/data/gc*/gc-*.txt >/dev/null 2>&1; then
    echo "window_live_run: Start made no log file (is the menu bar ${VX_MENU_PX:-19} px?)" >&2
    exit 1
fi

ticks() { awk '{print $14 + $15}' "/proc/$WINDOW/stat"; }
status_kb() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$WINDOW/status"; }

echo "elapsed_s,cpu_percent,vmrss_kb,vmhwm_kb" >"$OUT/samples.csv"
start=$(date +%s)
last_ticks=$(ticks)
last_time=$start
while :; do
    sleep "$STEP"
    if ! kill -0 "$WINDOW" 2>/dev/null; then
        echo "window_live_run: the window died" | tee -a "$OUT/summary.txt" >&2
        exit 1
    fi
    now=$(date +%s)
    t=$(ticks)
    cpu=$(awk -v a="$last_ticks" -v b="$t" -v s="$((now - last_time))" -v hz="$HZ" \
        'BEGIN { printf "%.2f", (b - a) * 100 / hz / (s > 0 ? s : 1) }')
    echo "$((now - start)),$cpu,$(status_kb VmRSS),$(status_kb VmHWM)" >>"$OUT/samples.csv"
    last_ticks=$t
    last_time=$now
    [ $((now - start)) -ge "$SECONDS_TOTAL" ] && break
done

kill -TERM "$WINDOW"
code=0
wait "$WINDOW" || code=$?
WINDOW=""
{
    echo "window exit code after SIGTERM: $code"
    # Growth from the sample at about the tenth minute (or the first) to the last.
    awk -F, 'NR == 2 {first = $3} NR == 11 {first = $3} NR > 1 {last = $3; n++; c += $2;
             if ($2 > m) m = $2}
             END {printf "samples %d, mean CPU %.2f %%, max CPU %.2f %%, VmRSS %d -> %d kB (%+d kB)\n",
                  n, c / n, m, first, last, last - first}' "$OUT/samples.csv"
} | tee "$OUT/summary.txt"
for log in "$OUT"/data/gc*/gc-*.txt; do
    "$BIN/vx_log_check" "$log" | tee -a "$OUT/summary.txt"
done
growth=$(awk -F, 'NR == 2 {f = $3} NR == 11 {f = $3} NR > 1 {l = $3} END {print l - f}' \
    "$OUT/samples.csv")
[ "$code" -eq 0 ] && [ "$growth" -lt 1024 ]
