#!/bin/sh
# Replay benchmark: a one-hour and a 24-hour recording with clicks replayed with
# `vextrion --headless --fast`, each beside `sox FILE -n stat` on the same file.
# Targets: at least 5000x real time (one hour in 0.72 s), at most 20 MB resident, and no more
# time than sox takes; the 24-hour figures show the cost grows linearly and memory stays flat.
#
#   bench/headless/replay_bench.sh [BUILD_DIR] [REPEATS]
#
# BUILD_DIR defaults to build/release (configured and built when missing); REPEATS to 5. The
# recordings (0.16 GB and 3.8 GB) go to VX_BENCH_DIR or a fresh folder under /var/tmp, and are
# removed at the end unless VX_BENCH_KEEP=1. Figures are medians.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build/release}
REPEATS=${2:-5}
HOURS_LIST=${VX_BENCH_HOURS:-"1 24"}

if [ ! -x "$BUILD/bin/vextrion" ] || [ ! -x "$BUILD/bin/make_click_recording" ]; then
    [ -f "$BUILD/CMakeCache.txt" ] ||
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD" -j 2 --target vextrion make_click_recording >/dev/null
fi
VEXTRION=$BUILD/bin/vextrion
MAKER=$BUILD/bin/make_click_recording

WORK=${VX_BENCH_DIR:-$(mktemp -d /var/tmp/vx-replay-bench-XXXXXX)}
mkdir -p "$WORK"
cleanup() { [ "${VX_BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"; }
trap cleanup EXIT INT TERM

now_ns() { date +%s%N; }

# median of the numbers on stdin
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                              else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# runs "$@" REPEATS times; prints "<median wall seconds> <median max RSS in kB>"
measure() {
    : >"$WORK/walls"
    : >"$WORK/rss"
    i=0
    while [ "$i" -lt "$REPEATS" ]; do
        start=$(now_ns)
        /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/stderr.txt" || {
            echo "replay_bench: failed: $*" >&2
            cat "$WORK/stderr.txt" >&2
            exit 1
        }
        end=$(now_ns)
        echo "$start $end" | awk '{ printf "%.4f\n", ($2 - $1) / 1e9 }' >>"$WORK/walls"
        awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt" >>"$WORK/rss"
        i=$((i + 1))
    done
    echo "$(median <"$WORK/walls") $(median <"$WORK/rss")"
}

echo "replay benchmark: $REPEATS runs each, medians; $(nproc) CPUs, $(uname -r)"
printf '%-6s %10s %10s %10s %10s %10s %12s\n' hours replay_s x_real rss_MB sox_s sox_rss_MB \
    replay/sox
for hours in $HOURS_LIST; do
    file=$WORK/clicks-${hours}h.wav
    [ -f "$file" ] || "$MAKER" "$file" "$hours" 30 1 >/dev/null
    # Read it once, so every run below finds it in the page cache alike.
    cat "$file" >/dev/null
    data=$WORK/data-${hours}h
    mkdir -p "$data"
    set -- $(measure "$VEXTRION" --headless --fast --input "$file" --data-dir "$data" \
        --start-time "2024-01-15 00:00:00")
    replay=$1 rss=$2
    set -- $(measure sox "$file" -n stat)
    sox=$1 soxrss=$2
    echo "$hours $replay $rss $sox $soxrss" | awk '{
        printf "%-6s %10.3f %10.0f %10.1f %10.3f %10.1f %12.2f\n",
            $1, $2, $1 * 3600 / $2, $3 / 1024, $4, $5 / 1024, $2 / $4 }'
done
echo "targets: x_real >= 5000, rss_MB <= 20, replay/sox <= 1"
