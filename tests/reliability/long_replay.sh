#!/bin/bash
# A long recording replayed with `vextrion --headless --fast`: memory must stay flat, the log
# whole with every 5-minute block in it, and the run must end without an error.
#   long_replay.sh [DAYS] [BIN_DIR]          (default 7 days, build/dev/bin)
# The recording (FLAC, about 15 MB per hour of clicks over noise) is written to VX_LONG_DIR or a
# fresh folder under /var/tmp and removed at the end unless VX_LONG_KEEP=1. VmRSS is sampled
# every 0.2 s into $VX_OUT/rss.csv (default build/reliability/long-replay).
set -eu
cd "$(dirname "$0")/../.."
DAYS=${1:-7}
BIN=${2:-build/dev/bin}
OUT=${VX_OUT:-build/reliability/long-replay}
HOURS=$((DAYS * 24))
WORK=${VX_LONG_DIR:-$(mktemp -d /var/tmp/vx-long-XXXXXX)}
mkdir -p "$WORK" "$OUT"
rm -rf "$OUT/data" && mkdir -p "$OUT/data"
cleanup() { [ "${VX_LONG_KEEP:-0}" = 1 ] || rm -rf "$WORK"; }
trap cleanup EXIT INT TERM

need_kb=$((HOURS * 16 * 1024))
free_kb=$(df -Pk "$WORK" | awk 'NR == 2 {print $4}')
if [ "$free_kb" -lt $((need_kb + 1024 * 1024)) ]; then
    echo "long_replay: $((free_kb / 1024)) MB free in $WORK, $((need_kb / 1024)) MB needed" >&2
    exit 1
fi
REC="$WORK/clicks-${HOURS}h.flac"
if [ ! -s "$REC" ]; then
    t0=$(date +%s)
    "$BIN/vx_make_long_recording" "$REC" "$HOURS" 30 11 2 >"$OUT/make.txt"
    echo "long_replay: made $HOURS h ($(du -h "$REC" | cut -f1)) in $(($(date +%s) - t0)) s:" \
        "$(cat "$OUT/make.txt")"
fi

start_ns=$(date +%s%N)
"$BIN/vextrion" --headless --fast --input "$REC" --data-dir "$OUT/data" \
    --start-time "2026-01-05 00:00:00" >"$OUT/stdout.txt" 2>"$OUT/stderr.txt" &
PID=$!
echo "wall_s,vmrss_kb" >"$OUT/rss.csv"
while kill -0 "$PID" 2>/dev/null; do
    rss=$(awk '$1 == "VmRSS:" {print $2}' "/proc/$PID/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$(( ($(date +%s%N) - start_ns) / 1000000 )),$rss" >>"$OUT/rss.csv"
    sleep 0.2
done
code=0
wait "$PID" || code=$?
wall_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))

# The first hour of sound ends at about 1/HOURS of the run (the replay runs at an even pace).
first_hour_ms=$((wall_ms / HOURS))
read -r base peak last <<<"$(awk -F, -v h="$first_hour_ms" 'NR > 1 {
        if ($1 <= h || base == "") base = $2;
        if ($1 > h && $2 > peak) peak = $2; last = $2 }
        END {print base, peak, last}' "$OUT/rss.csv")"
log=$(ls "$OUT"/data/gc*/gc-*.txt)
{
    echo "replayed $HOURS h of sound in $((wall_ms / 1000)).$((wall_ms % 1000 / 100)) s" \
        "($((HOURS * 3600 * 1000 / wall_ms))x real time), exit $code"
    echo "VmRSS after the first hour $base kB, highest after it $peak kB, last $last kB" \
        "(growth $((peak - base)) kB)"
    echo "stderr: $(tr '\n' ' ' <"$OUT/stderr.txt" | cut -c 1-300)"
    tail -n 1 "$OUT/stdout.txt"
    "$BIN/vx_log_check" "$log"
} | tee "$OUT/summary.txt"

five=$(grep -c ' 5min ' "$OUT/stdout.txt" || true)
ok=1
[ "$code" -eq 0 ] || ok=0
[ $((peak - base)) -lt 1024 ] || ok=0
[ "$five" -eq $((HOURS * 12)) ] || { echo "long_replay: $five 5-minute lines, wanted $((HOURS * 12))" >&2; ok=0; }
"$BIN/vx_log_check" "$log" >/dev/null || ok=0
[ "$ok" -eq 1 ]
