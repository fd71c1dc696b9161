#!/bin/sh
# The settings proposal against the truth: every made recording of the analysis tests and the
# real recordings in ../shared/recordings, each analysed, replayed with its own options line,
# and printed as: recording | truth | count with the proposal | error.
# Usage: bench/analysis/proposal_bench.sh [BUILD_DIR]   (default build/release)
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build/release}
cmake --build "$BUILD" --target analysis_tests vextrion >/dev/null
printf '%-44s | %6s | %6s | %s\n' recording truth count error
VX_ANALYSIS_HARD=1 "$BUILD/bin/analysis_tests" --gtest_filter='*AnalysisAccuracy*:RealRecordings.*' 2>/dev/null |
    sed -n 's/^\[ \([^ ]*\) \] truth \([0-9]*\)\( +-[0-9]*\)\{0,1\}, counted \(-\{0,1\}[0-9]*\).*/\1 \2 \4/p' |
    while read -r name truth count; do
        awk -v n="$name" -v t="$truth" -v c="$count" \
            'BEGIN { printf "%-44s | %6d | %6d | %+.2f %%\n", n, t, c, 100 * (c - t) / t }'
    done
