#!/bin/sh
# A spectrum run at 192 kHz against `arecord` capturing the same stream in the same run: a
# PulseAudio server of the script's own (a null sink at 192000 Hz mono float; its monitor is the
# input, reached through ALSA's pulse plugin as the PCM "vxpulse"), the modelled probe (800 cps)
# played into it on a loop, each command running VX_BENCH_SECONDS (default 30) before SIGTERM.
# Target: the spectrum run at most 3 % of one core.
#
#   bench/spectrum/spectrum_bench.sh [BUILD_DIR] [RUNS]      (RUNS default 3 here)
set -eu
RUNS_DEFAULT=3
. "$(dirname "$0")/../bench_common.sh"
RUNS=${2:-$RUNS_DEFAULT}
bench_build vextrion compare_runs make_probe_recording
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}
SECONDS_EACH=${VX_BENCH_SECONDS:-30}

SERVER="" PLAYER=""
trap 'kill $PLAYER $SERVER 2>/dev/null || true; bench_cleanup' EXIT INT TERM
[ -f "$WORK/probe192.wav" ] || "$BUILD/bin/make_probe_recording" "$WORK/probe192.wav" 60 192000 800
bench_pulse_server 192000 1 float32le
# The player's own time is not measured; it only keeps pulses in the stream.
(while paplay -d vxnull "$WORK/probe192.wav"; do :; done) >/dev/null 2>&1 &
PLAYER=$!
DEVICE=$("$VEXTRION" --list-devices | awk -F: '/^[0-9]+: vxpulse$/ {print $1; exit}')
[ -n "$DEVICE" ] || { echo "spectrum_bench: PortAudio does not list vxpulse" >&2; exit 1; }

echo "spectrum at 192 kHz against arecord; $RUNS pairs of $SECONDS_EACH s, $(nproc) CPUs"
"$BUILD/bin/compare_runs" -n "$RUNS" -w 0 -t "$SECONDS_EACH" -a spectrum -b arecord -- \
    "$VEXTRION" --headless --spectrum --device "$DEVICE" --rate 192000 \
    --spectrum-out "$WORK/bench.n42" \
    --vs arecord -q -D vxpulse -f FLOAT_LE -r 192000 -c 1 -t raw /dev/null
echo "target: spectrum core_% <= 3"
