#!/bin/sh
# Headless live capture against `arecord` capturing the same device: a PulseAudio server of the
# script's own (a null sink at 11025 Hz; its monitor is the input, reached through ALSA's pulse
# plugin as the PCM "vxpulse"), each command running VX_BENCH_SECONDS (default 30) before
# SIGTERM. Then the simulated tube (no sound system at all) against the same arecord.
# Targets: vextrion at most 0.1 % of one core and 15 MB resident. VX_BENCH_BEFORE names another
# build's vextrion to measure in the same run (its pairs on each device just before this
# build's).
#
#   bench/headless/live_bench.sh [BUILD_DIR] [RUNS]      (RUNS default 3 here)
set -eu
RUNS_DEFAULT=3
. "$(dirname "$0")/../bench_common.sh"
RUNS=${2:-$RUNS_DEFAULT}
bench_build vextrion compare_runs
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}
SECONDS_EACH=${VX_BENCH_SECONDS:-30}

mkdir -p "$WORK/live"
SERVER=""
trap 'kill $SERVER 2>/dev/null || true; bench_cleanup' EXIT INT TERM
bench_pulse_server
DEVICE=$("$VEXTRION" --list-devices | awk -F: '/^[0-9]+: vxpulse$/ {print $1; exit}')
SIM=$("$VEXTRION" --list-devices | awk -F: '/Simulated GM tube/ {print $1; exit}')
[ -n "$DEVICE" ] || { echo "live_bench: PortAudio does not list vxpulse" >&2; exit 1; }
ARECORD="arecord -q -D vxpulse -f S16_LE -r 11025 -c 2 -t raw /dev/null"

# against_arecord NAME PROGRAM DEVICE: the pairs of one program on one device.
against_arecord() {
    # shellcheck disable=SC2086
    "$BUILD/bin/compare_runs" -n "$RUNS" -w 0 -t "$SECONDS_EACH" -a "$1" -b arecord -- \
        "$2" --headless --data-dir "$WORK/live" "$3" --vs $ARECORD
}

echo "headless live capture against arecord; $RUNS pairs of $SECONDS_EACH s, $(nproc) CPUs"
echo "--- PulseAudio null-sink monitor through PortAudio (device $DEVICE)"
[ -n "${VX_BENCH_BEFORE:-}" ] && against_arecord before "$VX_BENCH_BEFORE" "$DEVICE"
against_arecord vextrion "$VEXTRION" "$DEVICE"
echo "--- the simulated tube (device $SIM), 30 CPM"
[ -n "${VX_BENCH_BEFORE:-}" ] && against_arecord before "$VX_BENCH_BEFORE" "$SIM"
against_arecord simulator "$VEXTRION" "$SIM"
echo "targets: vextrion core_% <= 0.1, rss_MB <= 15"
