#!/bin/sh
# Replay speed with and without the fleet outputs: a click recording replayed with
# `vextrion --headless --fast`, alone and with `--mqtt` (a Mosquitto of its own on loopback) and
# `--metrics`. Target: with both, at least 90 % of the speed without.
#
#   bench/fleet/fleet_replay_bench.sh [BUILD_DIR] [REPEATS]
#
# BUILD_DIR defaults to build/release; REPEATS to 5; VX_BENCH_HOURS (default 6) the recording's
# length. Figures are medians.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build/release}
REPEATS=${2:-5}
HOURS=${VX_BENCH_HOURS:-6}

if [ ! -x "$BUILD/bin/vextrion" ] || [ ! -x "$BUILD/bin/make_click_recording" ]; then
    [ -f "$BUILD/CMakeCache.txt" ] ||
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD" -j 2 --target vextrion make_click_recording >/dev/null
fi
VEXTRION=$BUILD/bin/vextrion
WORK=$(mktemp -d /var/tmp/vx-fleet-bench-XXXXXX)
BROKER_PID=
cleanup() {
    [ -n "$BROKER_PID" ] && kill "$BROKER_PID" 2>/dev/null && wait "$BROKER_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# A broker on the first free port from a random start.
port=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 20000))
for try in 1 2 3 4 5 6 7 8 9 10; do
    printf 'listener %s 127.0.0.1\nallow_anonymous true\nuser %s\n' "$port" "$(id -un)" \
        >"$WORK/mosquitto.conf"
    mosquitto -c "$WORK/mosquitto.conf" >"$WORK/broker.log" 2>&1 &
    BROKER_PID=$!
    sleep 0.3
    kill -0 "$BROKER_PID" 2>/dev/null && break
    BROKER_PID=
    port=$((port + 1))
done
[ -n "$BROKER_PID" ] || { echo "fleet_replay_bench: no broker" >&2; exit 1; }

file=$WORK/clicks.wav
"$BUILD/bin/make_click_recording" "$file" "$HOURS" 30 1 >/dev/null
cat "$file" >/dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                              else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now_ns() { date +%s%N; }

# runs the replay REPEATS times with the extra options "$@"; prints the median wall seconds,
# the fastest wall seconds and the median CPU seconds (user + system, every thread)
measure() {
    : >"$WORK/walls"
    : >"$WORK/cpus"
    i=0
    while [ "$i" -lt "$REPEATS" ]; do
        data=$WORK/data-$i
        rm -rf "$data"
        mkdir -p "$data"
        start=$(now_ns)
        /usr/bin/time -f '%U %S' -o "$WORK/time.txt" "$VEXTRION" --headless --fast --input "$file" --data-dir "$data" \
            --start-time "2024-01-15 00:00:00" "$@" >/dev/null 2>"$WORK/stderr.txt" || {
            echo "fleet_replay_bench: failed: $*" >&2
            cat "$WORK/stderr.txt" >&2
            exit 1
        }
        end=$(now_ns)
        echo "$start $end" | awk '{ printf "%.4f\n", ($2 - $1) / 1e9 }' >>"$WORK/walls"
        awk '{ printf "%.4f\n", $1 + $2 }' "$WORK/time.txt" >>"$WORK/cpus"
        i=$((i + 1))
    done
    echo "$(median <"$WORK/walls") $(sort -g "$WORK/walls" | head -1) $(median <"$WORK/cpus")"
}

echo "fleet replay benchmark: ${HOURS} h recording, $REPEATS runs each, medians; $(nproc) CPUs"
plain=$(measure)
mqtt=$(measure --mqtt "mqtt://127.0.0.1:$port" --id bench)
metrics=$(measure --metrics 127.0.0.1:0)
both=$(measure --mqtt "mqtt://127.0.0.1:$port" --id bench --metrics 127.0.0.1:0)
set -- $plain
plainWall=$1 plainFast=$2 plainCpu=$3
printf '%-18s %9s %9s %9s %11s %11s\n' outputs median_s fastest_s cpu_s speed_median speed_fastest
for row in "none $plain" "--mqtt $mqtt" "--metrics $metrics" "--mqtt+--metrics $both"; do
    set -- $row
    echo "$1 $2 $3 $4 $plainWall $plainFast" | awk '{
        printf "%-18s %9.3f %9.3f %9.3f %10.1f%% %10.1f%%\n", $1, $2, $3, $4, 100 * $5 / $2,
            100 * $6 / $3 }'
done
echo "target: speed with --mqtt and --metrics >= 90 % of none (the fastest runs are the least"
echo "disturbed by other work on the machine)"
