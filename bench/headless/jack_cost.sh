#!/bin/sh
# What a JACK server on the machine costs a headless run on a device that is not JACK's: a JACK
# server of the script's own (dummy driver, 48 kHz, 1024 frames) and a PulseAudio null-sink
# monitor (bench_pulse_server, through ALSA's pulse plugin) as the run's device. Each build runs
# SECONDS (default 60) on that device, RUNS times (default 3), with the JACK server up; VmRSS at the
# end, CPU over the run (share of a core) and the JACK shared-memory segments it mapped (an idle
# JACK client maps the server's) are printed, median of the runs. VX_BENCH_BEFORE=path/to/an/older/vextrion adds that
# build, run for run beside this one.
#
#   bench/headless/jack_cost.sh [BUILD_DIR] [RUNS] [SECONDS]
set -eu
. "$(dirname "$0")/../bench_common.sh"
SECONDS_RUN=${3:-60}
bench_build vextrion
SERVER="" JACKD="" RUN=""
stop_all() {
    for p in $RUN $JACKD $SERVER; do kill "$p" 2>/dev/null || true; done
    bench_cleanup
}
trap stop_all EXIT INT TERM
bench_pulse_server
export JACK_DEFAULT_SERVER="vxbench$$" JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 -C 2 -P 2 \
    >"$WORK/jackd.log" 2>&1 &
JACKD=$!
jack_wait -w -t 15 >/dev/null || { echo "jack_cost: the JACK server did not start" >&2; exit 1; }

# measure NAME VEXTRION: one run; prints "NAME rss_kb cpu_percent jack_maps"
measure() {
    rm -rf "$WORK/data"
    mkdir -p "$WORK/data"
    "$2" --headless --data-dir "$WORK/data" --device vxpulse >/dev/null 2>"$WORK/$1.err" &
    RUN=$!
    sleep 3
    t0=$(awk '{print $14 + $15}' "/proc/$RUN/stat")
    sleep "$SECONDS_RUN"
    t1=$(awk '{print $14 + $15}' "/proc/$RUN/stat")
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$RUN/status")
    client=$(grep -c 'jack' "/proc/$RUN/maps" || true)
    kill -TERM "$RUN"
    wait "$RUN" || true
    RUN=""
    hz=$(getconf CLK_TCK)
    echo "$1 $rss $(echo "scale=3; ($t1 - $t0) * 100 / $hz / $SECONDS_RUN" | bc) $client"
}

: >"$WORK/results"
i=0
while [ "$i" -lt "$RUNS" ]; do
    [ -n "${VX_BENCH_BEFORE:-}" ] && measure before "$VX_BENCH_BEFORE" >>"$WORK/results"
    measure after "$BUILD/bin/vextrion" >>"$WORK/results"
    i=$((i + 1))
done
echo "build   VmRSS_kB(median)  cpu_%_of_a_core(median)  jack_maps  ($RUNS runs of ${SECONDS_RUN} s)"
for b in before after; do
    grep "^$b " "$WORK/results" >/dev/null || continue
    rss=$(grep "^$b " "$WORK/results" | awk '{print $2}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    cpu=$(grep "^$b " "$WORK/results" | awk '{print $3}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    client=$(grep "^$b " "$WORK/results" | awk '{print $4}' | sort -n | tail -1)
    echo "$b  $rss  $cpu  $client"
done
