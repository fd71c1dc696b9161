#!/bin/sh
# Memory of a day-long spectrum run: `vextrion --headless --spectrum` on 24 hours (VX_BENCH_HOURS)
# of the modelled probe at 48 kHz, 300 cps, made as it is read and piped in (an AU stream, read
# as fast as the machine allows: about two orders of magnitude faster than real time), with every
# per-minute output on (the rate file, the events, a broker of the script's own and the metrics).
# Its resident memory is sampled every 2 s; the first sample after the shape is learnt, the last
# and the largest are reported. Target: the last within 1 MB of the first (memory flat).
#
#   bench/spectrum/spectrum_memory.sh [BUILD_DIR]
set -eu
. "$(dirname "$0")/../bench_common.sh"
bench_build vextrion make_probe_recording
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}
HOURS=${VX_BENCH_HOURS:-24}
SECONDS_OF_SOUND=$((HOURS * 3600))

BROKER="" RUN=""
trap 'kill $RUN $BROKER 2>/dev/null || true; bench_cleanup' EXIT INT TERM
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mosquitto -p "$PORT" >"$WORK/mosquitto.log" 2>&1 &
BROKER=$!
sleep 0.5

mkfifo "$WORK/probe.au"
"$BUILD/bin/make_probe_recording" - "$SECONDS_OF_SOUND" 48000 300 >"$WORK/probe.au" &
"$VEXTRION" --headless --spectrum --input "$WORK/probe.au" --spectrum-out "$WORK/day.n42" \
    --events "$WORK/events.jsonl" --mqtt "mqtt://127.0.0.1:$PORT" --id membench \
    --mqtt-announce --metrics 127.0.0.1:0 >"$WORK/report.txt" 2>"$WORK/stderr.txt" &
RUN=$!

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$RUN/status" 2>/dev/null || true; }
first="" last="" most=0 samples=0 started=$(date +%s)
while kill -0 "$RUN" 2>/dev/null; do
    r=$(rss)
    if [ -n "$r" ]; then
        # After the learning (the shape file is there): what the run holds from then on.
        if [ -z "$first" ] && [ -f "$WORK/day-shape.json" ]; then first=$r; fi
        [ -n "$first" ] && last=$r && samples=$((samples + 1))
        [ "$r" -gt "$most" ] && most=$r
    fi
    sleep 2
done
RUN_STATUS=0
wait "$RUN" || RUN_STATUS=$?
RUN=""
elapsed=$(($(date +%s) - started))
minutes=$(($(wc -l <"$WORK/day-rate.csv") - 1))
echo "spectrum run over $HOURS h of sound at 48 kHz, 300 cps: $elapsed s, exit code $RUN_STATUS"
echo "closed minutes in the rate file: $minutes"
echo "resident memory (kB): first $first, last $last, largest $most ($samples samples)"
[ "$RUN_STATUS" = 0 ] || { cat "$WORK/stderr.txt" >&2; exit 1; }
[ -n "$first" ] && [ -n "$last" ] || { echo "spectrum_memory: no sample" >&2; exit 1; }
echo "growth: $((last - first)) kB (target: under 1024)"
