#!/bin/sh
# A long headless live run, for memory that must stay flat: two `vextrion --headless` side by
# side for SECONDS (default 86400), one capturing a PulseAudio null-sink monitor of the script's
# own (through PortAudio and ALSA's pulse plugin) while paplay plays 30 CPM of clicks into the
# sink, one on the simulated tube. Every minute a line of VmRSS (kB) and CPU ticks of each goes to
# WORK/samples.csv; at the end both are stopped with SIGTERM and their exit codes, the minute lines
# they printed and the memory growth after the first ten minutes are shown.
#
#   VX_BENCH_DIR=/var/tmp/vx-long bench/headless/long_live_run.sh [BUILD_DIR] [SECONDS]
set -eu
. "$(dirname "$0")/../bench_common.sh"
SECONDS_ALL=${2:-86400}
bench_build vextrion make_click_recording
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}

mkdir -p "$WORK/pulse" "$WORK/sim"
SERVER="" PLAYER="" A="" B=""
stop_all() {
    for p in $A $B $PLAYER $SERVER; do kill "$p" 2>/dev/null || true; done
    bench_cleanup
}
trap stop_all EXIT INT TERM
bench_pulse_server

[ -f "$WORK/clicks.wav" ] || "$BUILD/bin/make_click_recording" "$WORK/clicks.wav" 0.25 30 7 >/dev/null
(while :; do paplay --device=vxnull "$WORK/clicks.wav" 2>/dev/null || sleep 1; done) &
PLAYER=$!
DEVICE=$("$VEXTRION" --list-devices | awk -F: '/^[0-9]+: vxpulse$/ {print $1; exit}')
SIM=$("$VEXTRION" --list-devices | awk -F: '/Simulated GM tube/ {print $1; exit}')
[ -n "$DEVICE" ] || { echo "long_live_run: PortAudio does not list vxpulse" >&2; exit 1; }

"$VEXTRION" --headless --data-dir "$WORK/pulse" "$DEVICE" >"$WORK/pulse.out" 2>"$WORK/pulse.err" &
A=$!
"$VEXTRION" --headless --data-dir "$WORK/sim" "$SIM" >"$WORK/sim.out" 2>"$WORK/sim.err" &
B=$!
echo "long live run: $SECONDS_ALL s, samples in $WORK/samples.csv"
echo "t_s,pulse_rss_kb,pulse_ticks,sim_rss_kb,sim_ticks" >"$WORK/samples.csv"
rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
start=$(date +%s)
while [ $(($(date +%s) - start)) -lt "$SECONDS_ALL" ]; do
    sleep 60
    echo "$(($(date +%s) - start)),$(rss $A),$(ticks $A),$(rss $B),$(ticks $B)" >>"$WORK/samples.csv"
done
kill -TERM "$A" "$B"
codeA=0 codeB=0
wait "$A" || codeA=$?
wait "$B" || codeB=$?
A="" B=""
echo "exit codes: pulse $codeA, simulator $codeB"
echo "minute lines: pulse $(grep -c ' minute ' "$WORK/pulse.out"), simulator $(grep -c ' minute ' "$WORK/sim.out")"
awk -F, 'NR == 2 {first = $0} NR > 1 && $1 >= 600 && !t {t = 1; p = $2; s = $4}
    NR > 1 {if ($2 > pm) pm = $2; if ($4 > sm) sm = $4; last = $0; lp = $2; ls = $4}
    END {print "first sample: " first; print "last sample:  " last;
         if (t) printf "VmRSS after 10 min -> end: pulse %d -> %d kB (highest %d), simulator %d -> %d kB (highest %d)\n",
                       p, lp, pm, s, ls, sm}' "$WORK/samples.csv"
