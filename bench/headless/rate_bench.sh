#!/bin/sh
# Fast replay of 44.1 and 48 kHz recordings (converted to 11025 Hz as they are read) against
# `sox FILE -n rate 11025`, sox's own conversion of the same file to nowhere.
# Target: ratio_wall <= 1 at each rate.
#
#   bench/headless/rate_bench.sh [BUILD_DIR] [RUNS]   (VX_BENCH_MINUTES, default 10)
set -eu
. "$(dirname "$0")/../bench_common.sh"
bench_build vextrion make_click_recording compare_runs
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}
minutes=${VX_BENCH_MINUTES:-10}
hours=$(echo "$minutes" | awk '{ print $1 / 60 }')

echo "fast replay with rate conversion against sox rate 11025; $RUNS pairs, $(nproc) CPUs"
for rate in ${VX_BENCH_RATES:-44100 48000}; do
    file=$(recording "clicks-${minutes}m-${rate}.wav" "$hours" "$rate")
    data=$WORK/data-$rate
    mkdir -p "$data"
    echo "--- $minutes min at $rate Hz"
    compare replay sox -- "$VEXTRION" --headless --fast --input "$file" --data-dir "$data" \
        --start-time "2024-01-15 00:00:00" --vs sox "$file" -n rate 11025
done
echo "target: ratio_wall <= 1"
