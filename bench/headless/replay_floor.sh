#!/bin/sh
# Fast replay of an 11025 Hz 16-bit stereo recording against the floor: a bare C loop that only
# read()s the same file and counts the threshold crossings with the dead time (bare_count).
# Target: ratio_wall <= 1.5, with the same click count.
#
#   bench/headless/replay_floor.sh [BUILD_DIR] [RUNS]      (VX_BENCH_HOURS="1 24" for more)
set -eu
. "$(dirname "$0")/../bench_common.sh"
bench_build vextrion bare_count make_click_recording compare_runs
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}

echo "fast replay against the bare read-and-count loop; $RUNS pairs, $(nproc) CPUs"
for hours in ${VX_BENCH_HOURS:-1}; do
    file=$(recording "clicks-${hours}h.wav" "$hours" 11025)
    data=$WORK/data-${hours}h
    mkdir -p "$data"
    echo "--- ${hours} h at 11025 Hz: $("$BUILD/bin/bare_count" "$file")"
    compare replay bare -- "$VEXTRION" --headless --fast --input "$file" --data-dir "$data" \
        --start-time "2024-01-15 00:00:00" --vs "$BUILD/bin/bare_count" "$file"
done
echo "target: ratio_wall <= 1.5"
