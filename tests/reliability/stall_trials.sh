#!/bin/bash
# A measurement that stops for a while, live through PortAudio: a PulseAudio server of the
# script's own (null sink at 11025 Hz) plays a recording of clicks, `vextrion --headless`
# captures the sink's monitor, and the whole program is stopped (SIGSTOP) for 3 s and for 9 s
# in the middle. Every click must still be counted (at least the count of a --fast replay of
# the same recording), or the loss told on stderr.
#   stall_trials.sh BIN_DIR
# Skips (exit 0) when pulseaudio or paplay is missing or the server does not start.
set -u
BIN=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vx-stall-XXXXXX")
SERVER=""
cleanup() {
    [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
# Without a prerequisite the trials skip, except under CI, where scripts/setup installed them all.
skip() {
    echo "stall_trials: skipped ($1)"
    [ -z "${CI:-}" ] || { echo "FAIL: missing under CI: $1" >&2; exit 1; }
    exit 0
}
command -v pulseaudio >/dev/null && command -v paplay >/dev/null ||
    skip "no pulseaudio or paplay"
[ -f /usr/share/alsa/alsa.conf ] || skip "no alsa.conf"

mkdir -p "$WORK/run" "$WORK/home"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" PULSE_RUNTIME_PATH="$WORK/run"
export PULSE_SERVER="unix:$WORK/run/native" DBUS_SESSION_BUS_ADDRESS=disabled:
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-null-sink sink_name=vxnull rate=11025 channels=2 format=s16le" \
    -L "module-native-protocol-unix socket=$WORK/run/native auth-anonymous=1" \
    >"$WORK/pulse.log" 2>&1 &
SERVER=$!
for _ in $(seq 1 100); do [ -S "$WORK/run/native" ] && break; sleep 0.1; done
[ -S "$WORK/run/native" ] || skip "the server did not start"
printf 'pcm.vxpulse {\n    type pulse\n    server "unix:%s"\n    device "vxnull.monitor"\n}\n' \
    "$WORK/run/native" >"$WORK/asound.conf"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$WORK/asound.conf"
DEVICE=$("$BIN/vextrion" --list-devices | awk -F: '/^[0-9]+: vxpulse$/ {print $1; exit}')
[ -n "$DEVICE" ] || skip "PortAudio does not list vxpulse"

# 40 s of clicks at 120 CPM over a little noise, and its count from an unbroken replay.
"$BIN/vx_make_long_recording" "$WORK/clicks.wav" 0.0111 120 5 2 >"$WORK/made.txt"
mkdir -p "$WORK/replay" "$WORK/live"
"$BIN/vextrion" --headless --fast --input "$WORK/clicks.wav" --data-dir "$WORK/replay" \
    >"$WORK/replay.out" 2>/dev/null
expected=$(awk '$2 == "total" {print $3}' "$WORK/replay.out")

"$BIN/vextrion" --headless --data-dir "$WORK/live" "$DEVICE" >"$WORK/live.out" 2>"$WORK/live.err" &
PROGRAM=$!
sleep 2
paplay --device=vxnull "$WORK/clicks.wav" &
PLAYER=$!
sleep 8
kill -STOP "$PROGRAM"; sleep 3; kill -CONT "$PROGRAM"
sleep 8
kill -STOP "$PROGRAM"; sleep 9; kill -CONT "$PROGRAM"
wait "$PLAYER"
sleep 4
kill -TERM "$PROGRAM"
code=0
wait "$PROGRAM" || code=$?
counted=$(awk '$2 == "total" {print $3}' "$WORK/live.out")
lost=$(grep -i "lost" "$WORK/live.err" | tail -n 1)
echo "stall_trials: $(cat "$WORK/made.txt"); replay counts $expected, live with stalls of 3 s" \
    "and 9 s counts $counted; exit $code; ${lost:-no loss reported}"
"$BIN/vx_log_check" "$WORK"/live/gc*/gc-*.txt
# Block boundaries fall elsewhere live, so a click on one may count once more, never less.
[ "$code" -eq 0 ] && [ "${counted:-0}" -ge "$expected" ] ||
    { [ -n "$lost" ] && echo "stall_trials: the loss was told" && [ "$code" -eq 0 ]; }
