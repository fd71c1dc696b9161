#!/bin/sh
# The real recordings in ../shared/recordings changed as other cards, cables and programs would
# give them (quieter, resampled, FLAC, 8-bit, flipped, hum, DC offset, a noise gate), each written
# to a temporary folder by the test itself, analysed and replayed with its own options line:
# recording+variant | truth | tolerance | count with the proposal | within it.
# Usage: bench/analysis/robustness_sweep.sh [BUILD_DIR]   (default build/release)
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build/release}
cmake --build "$BUILD" --target analysis_tests vextrion >/dev/null
printf '%-56s | %5s | %4s | %5s | %s\n' recording+variant truth tol count within
VX_ANALYSIS_SWEEP=1 "$BUILD/bin/analysis_tests" --gtest_filter='*RecordingVariants*' 2>/dev/null |
    sed -n 's/^\[ \([^ ]*\) \] truth \([0-9]*\) +-\([0-9]*\), counted \(-\{0,1\}[0-9]*\).*/\1 \2 \3 \4/p' |
    awk '{ ok = ($4 >= 0 && $4 - $2 <= $3 && $2 - $4 <= $3); n++; good += ok
           printf "%-56s | %5d | %4d | %5s | %s\n", $1, $2, $3, ($4 < 0 ? "none" : $4), (ok ? "yes" : "NO") }
         END { printf "%d of %d within tolerance\n", good, n }'
