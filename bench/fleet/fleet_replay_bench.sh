#!/bin/sh
# Replay speed with and without the fleet outputs: a click recording replayed with
# `vextrion --headless --fast`, alone and with `--mqtt` (a Mosquitto of its own on loopback) and
# `--metrics`. Target: with both, at least 90 % of the speed without.
#
#   bench/fleet/fleet_replay_bench.sh [BUILD_DIR] [REPEATS]
#
# BUILD_DIR defaults to build/release; REPEATS to 5; VX_BENCH_HOURS (default 24) the recording's
# length. Each repeat runs the four variants back to back, in an order that turns from repeat to
# repeat, so a variant is compared with the plain replay of its own repeat: the speed printed is
# the median of those paired ratios (plain seconds / variant seconds). VX_BENCH_REF=BINARY adds
# the same four variants of another vextrion (e.g. one built before a change) to every repeat,
# each compared with that binary's own plain replay.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build/release}
REPEATS=${2:-5}
HOURS=${VX_BENCH_HOURS:-24}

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

# One replay of variant $1 (ref-* with $VX_BENCH_REF); appends "wall cpu" seconds to $WORK/$1.
run() {
    variant=$1
    binary=$VEXTRION
    case $variant in ref-*) binary=$VX_BENCH_REF ;; esac
    case ${variant#ref-} in
        none) set -- ;;
        mqtt) set -- --mqtt "mqtt://127.0.0.1:$port" --id bench ;;
        metrics) set -- --metrics 127.0.0.1:0 ;;
        both) set -- --mqtt "mqtt://127.0.0.1:$port" --id bench --metrics 127.0.0.1:0 ;;
    esac
    data=$WORK/data
    rm -rf "$data"
    mkdir -p "$data"
    start=$(now_ns)
    /usr/bin/time -f '%U %S' -o "$WORK/time.txt" "$binary" --headless --fast --input "$file" \
        --data-dir "$data" --start-time "2024-01-15 00:00:00" "$@" >/dev/null 2>"$WORK/stderr.txt" || {
        echo "fleet_replay_bench: failed: $*" >&2
        cat "$WORK/stderr.txt" >&2
        exit 1
    }
    end=$(now_ns)
    echo "$start $end $(cat "$WORK/time.txt")" |
        awk '{ printf "%.4f %.4f\n", ($2 - $1) / 1e9, $3 + $4 }' >>"$WORK/$variant"
}

VARIANTS="none mqtt metrics both"
[ -n "${VX_BENCH_REF:-}" ] && VARIANTS="$VARIANTS ref-none ref-mqtt ref-metrics ref-both"
count=$(echo $VARIANTS | wc -w)
for v in $VARIANTS; do : >"$WORK/$v"; done
i=0
while [ "$i" -lt "$REPEATS" ]; do
    # none mqtt metrics both, then mqtt metrics both none, ...
    order=$(echo $VARIANTS $VARIANTS |
        awk -v s=$((i % count)) -v n="$count" '{ for (k = 1; k <= n; ++k) printf "%s ", $(s + k) }')
    for v in $order; do run "$v"; done
    i=$((i + 1))
done

echo "fleet replay benchmark: ${HOURS} h recording, $REPEATS paired repeats; $(nproc) CPUs," \
    "load $(cut -d' ' -f1 /proc/loadavg)"
[ -n "${VX_BENCH_REF:-}" ] && echo "ref: $VX_BENCH_REF"
printf '%-22s %9s %9s %9s %12s %12s\n' outputs median_s fastest_s cpu_s speed_median speed_min
for v in $VARIANTS; do
    base=none
    case $v in ref-*) base=ref-none ;; esac
    paste -d' ' "$WORK/$base" "$WORK/$v" | awk '{ print $1 / $3 }' >"$WORK/ratio-$v"
    wall=$(cut -d' ' -f1 "$WORK/$v" | median)
    fast=$(cut -d' ' -f1 "$WORK/$v" | sort -g | head -1)
    cpu=$(cut -d' ' -f2 "$WORK/$v" | median)
    ratio=$(median <"$WORK/ratio-$v")
    worst=$(sort -g "$WORK/ratio-$v" | head -1)
    case ${v#ref-} in none) name=none ;; mqtt) name=--mqtt ;; metrics) name=--metrics ;;
        both) name=--mqtt+--metrics ;; esac
    case $v in ref-*) name="ref $name" ;; esac
    echo "$name" | tr ' ' '_' | tr '\n' ' ' >"$WORK/name"
    echo "$(cat "$WORK/name")$wall $fast $cpu $ratio $worst" | awk '{
        printf "%-22s %9.3f %9.3f %9.3f %11.1f%% %11.1f%%\n", $1, $2, $3, $4, 100 * $5, 100 * $6 }'
done
echo "speed: the plain replay's seconds / the variant's, in the same repeat (median, lowest);"
echo "target: --mqtt+--metrics >= 90 %"
