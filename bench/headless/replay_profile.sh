#!/bin/sh
# Instruction counts (callgrind: repeatable on a busy machine) of a fast replay of one hour at
# 11025 Hz against the bare read-and-count loop on the same file, and the replay's profile: the
# functions with the most instructions of their own, and the inclusive share of the main steps.
#
#   bench/headless/replay_profile.sh [BUILD_DIR]    (VX_BENCH_HOURS, default 1;
#                                                    VX_BENCH_RATE, default 11025)
set -eu
. "$(dirname "$0")/../bench_common.sh"
bench_build vextrion bare_count make_click_recording
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}
hours=${VX_BENCH_HOURS:-1}
rate=${VX_BENCH_RATE:-11025}
file=$(recording "clicks-${hours}h-$rate.wav" "$hours" "$rate")
mkdir -p "$WORK/profile-data"

instructions() { awk '/^summary:/ { print $2 }' "$1"; }

valgrind --tool=callgrind --callgrind-out-file="$WORK/replay.cg" "$VEXTRION" --headless --fast \
    --input "$file" --data-dir "$WORK/profile-data" --start-time "2024-01-15 00:00:00" \
    >/dev/null 2>"$WORK/replay.vg"
valgrind --tool=callgrind --callgrind-out-file="$WORK/bare.cg" "$BUILD/bin/bare_count" "$file" \
    >/dev/null 2>"$WORK/bare.vg"
replay=$(instructions "$WORK/replay.cg")
bare=$(instructions "$WORK/bare.cg")
echo "instructions for $hours h at $rate Hz: replay $replay, bare loop $bare"
echo "$replay $bare" | awk '{ printf "ratio_instructions %.3f\n", $1 / $2 }'
echo "--- own instructions, top 12"
callgrind_annotate --threshold=99 "$WORK/replay.cg" 2>/dev/null |
    awk '/^-+$/ { sep++ } sep >= 3 && NF > 1 && $1 ~ /^[0-9,]+/ { print; if (++n == 12) exit }'
echo "--- inclusive"
callgrind_annotate --inclusive=yes --threshold=99 "$WORK/replay.cg" 2>/dev/null |
    grep -E "NextBlock|OnBlockFilled|ConditionBlock|DetectPulses|WriteLogRecord|Observe|fdatasync|main " |
    head -n 12
