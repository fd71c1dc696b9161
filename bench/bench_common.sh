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

# A PulseAudio server of the script's own with a null sink (default 11025 Hz stereo 16-bit; or
# bench_pulse_server RATE CHANNELS FORMAT), its monitor reached through ALSA's pulse plugin as the
# PCM "vxpulse"; the environment points at it. SERVER is its pid: the caller's trap kills it.
bench_pulse_server() {
    rate=${1:-11025} channels=${2:-2} format=${3:-s16le}
    mkdir -p "$WORK/run" "$WORK/home"
    export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" PULSE_RUNTIME_PATH="$WORK/run"
    export PULSE_SERVER="unix:$WORK/run/native" DBUS_SESSION_BUS_ADDRESS=disabled:
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        -L "module-null-sink sink_name=vxnull rate=$rate channels=$channels format=$format" \
        -L "module-native-protocol-unix socket=$WORK/run/native auth-anonymous=1" \
        >"$WORK/pulse.log" 2>&1 &
    SERVER=$!
    for _ in $(seq 1 100); do [ -S "$WORK/run/native" ] && break; sleep 0.1; done
    [ -S "$WORK/run/native" ] || { echo "the PulseAudio server did not start" >&2; return 1; }
    printf 'pcm.vxpulse {\n    type pulse\n    server "unix:%s"\n    device "vxnull.monitor"\n}\n' \
        "$WORK/run/native" >"$WORK/asound.conf"
    export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$WORK/asound.conf"
}
