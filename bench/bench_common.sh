# Shared by the bench scripts (sourced): the build folder, the scratch folder and the comparer.
#   BUILD   build folder (first argument of each script; default build/release), built when the
#           programs are missing
#   RUNS    pairs timed (second argument; default 7)
#   WORK    recordings and data folders: VX_BENCH_DIR or a fresh folder under /var/tmp, removed
#           at the end unless VX_BENCH_KEEP=1 (keep it to reuse the recordings)
cd "$(dirname "$0")/../.."
BUILD=${1:-build/release}
RUNS=${2:-7}

bench_build() {
    missing=""
    for t in "$@"; do [ -x "$BUILD/bin/$t" ] || missing="$missing $t"; done
    [ -z "$missing" ] && return 0
    [ -f "$BUILD/CMakeCache.txt" ] ||
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$BUILD" -j 2 --target $missing >/dev/null
}

WORK=${VX_BENCH_DIR:-$(mktemp -d /var/tmp/vx-bench-XXXXXX)}
mkdir -p "$WORK"
bench_cleanup() { [ "${VX_BENCH_KEEP:-0}" = 1 ] || [ -n "${VX_BENCH_DIR:-}" ] || rm -rf "$WORK"; }
trap bench_cleanup EXIT INT TERM

# A click recording in WORK made once: recording NAME HOURS RATE
recording() {
    [ -f "$WORK/$1" ] || "$BUILD/bin/make_click_recording" "$WORK/$1" "$2" 30 1 "$3" >/dev/null
    # In the page cache before any timing, for both commands alike.
    cat "$WORK/$1" >/dev/null
    echo "$WORK/$1"
}

# compare NAME_A NAME_B -- COMMAND_A ... --vs COMMAND_B ...: the table and the ratios.
compare() {
    a=$1 b=$2
    shift 3
    "$BUILD/bin/compare_runs" -n "$RUNS" -a "$a" -b "$b" -- "$@"
}
