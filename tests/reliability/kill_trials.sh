#!/bin/bash
# kill -9 at random moments of real measurements, 22 trials:
#   10 during a --fast replay (records written many times a second): the log must be whole
#      records only, and the same records, byte for byte, as the first part of an unbroken run;
#    5 during a live run on the simulated tube: the log must be whole records only;
#    5 a few milliseconds after SIGTERM, while the Stop summary and the settings are saved: the
#      settings file must be the old one or a whole new one, never cut short;
#    2 inside the settings save, held there with strace (skipped without strace).
#   kill_trials.sh BIN_DIR [TRIALS_EACH_SCALE]
# BIN_DIR holds vextrion, vx_log_check and vx_make_long_recording. VX_KILL_SEED fixes the
# random moments.
set -u
BIN=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vx-kill-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
RANDOM=${VX_KILL_SEED:-$$}
START="2026-01-01 00:00:00"
# The simulated tube's device number (after any sound card).
SIM=$("$BIN/vextrion" --list-devices | awk -F: '/Simulated GM tube/ {print $1; exit}')
failed=0
trials=0

fail() {
    echo "FAIL: $*" >&2
    failed=$((failed + 1))
}

# Every log in the folder is whole (and, with a reference, a record-wise prefix of it).
check_logs() {
    local folder=$1 reference=${2:-}
    local found=0
    for log in "$folder"/gc*/gc-*.txt; do
        [ -e "$log" ] || continue
        found=1
        if [ -n "$reference" ]; then
            "$BIN/vx_log_check" --prefix-of "$reference" "$log" >"$WORK/check" ||
                fail "$(cat "$WORK/check")"
        else
            "$BIN/vx_log_check" "$log" >"$WORK/check" || fail "$(cat "$WORK/check")"
        fi
    done
    [ "$found" -eq 1 ] || fail "no log file in $folder"
}

# A settings file with every key, ending in CR LF.
settings_whole() {
    local ini=$1
    [ "$(grep -c '=' "$ini")" -eq 12 ] && [ "$(tail -c 2 "$ini" | od -An -c | tr -d ' ')" = '\r\n' ]
}

# sleep for a random time between $1 and $2 milliseconds
random_sleep() {
    local ms=$(($1 + RANDOM % ($2 - $1 + 1)))
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
}

"$BIN/vx_make_long_recording" "$WORK/clicks.flac" 12 300 7 0 >/dev/null
# The unbroken run every replay trial is compared with.
mkdir -p "$WORK/reference"
"$BIN/vextrion" --headless --fast --input "$WORK/clicks.flac" --data-dir "$WORK/reference" \
    --start-time "$START" >/dev/null 2>&1 || fail "the unbroken replay failed"
REFERENCE=$(ls "$WORK"/reference/gc*/gc-*.txt)
"$BIN/vx_log_check" "$REFERENCE" >"$WORK/reference.check" || fail "the unbroken log is broken"

# 1: kill -9 during a fast replay.
for i in $(seq 1 10); do
    trials=$((trials + 1))
    data="$WORK/replay$i"
    mkdir -p "$data"
    "$BIN/vextrion" --headless --fast --input "$WORK/clicks.flac" --data-dir "$data" \
        --start-time "$START" >/dev/null 2>&1 &
    pid=$!
    random_sleep 20 3000
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    check_logs "$data" "$REFERENCE"
    echo "replay trial $i: $(cat "$WORK/check" 2>/dev/null | sed 's/^[^:]*: //')"
done

# 2: kill -9 during a live run on the simulated tube (3000 CPM, runs of 20 counts: a record of
#    ten runs every 4 s).
for i in $(seq 1 5); do
    trials=$((trials + 1))
    data="$WORK/live$i"
    mkdir -p "$data"
    printf '[SETTING]\r\n\x92\xe8\x8a\x6d\x93\x78\x83\x4a\x83\x45\x83\x93\x83\x67\x92\x6c=20\r\n' \
        >"$data/Simulate.ini"
    VX_SIM_CPM=3000 "$BIN/vextrion" --headless --data-dir "$data" "$SIM" >/dev/null 2>&1 &
    pid=$!
    random_sleep 300 12000
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    check_logs "$data"
    echo "live trial $i: $(sed 's/^[^:]*: //' "$WORK/check")"
done

# 3: kill -9 right after SIGTERM, during the Stop summary and the settings save.
for i in $(seq 1 5); do
    trials=$((trials + 1))
    data="$WORK/close$i"
    mkdir -p "$data"
    cp "$WORK"/reference/*.ini "$data/"
    ini=$(ls "$data"/*.ini)
    cp "$ini" "$WORK/old.ini"
    "$BIN/vextrion" --headless --fast --input "$WORK/clicks.flac" --data-dir "$data" \
        --start-time "$START" >/dev/null 2>&1 &
    pid=$!
    random_sleep 200 1500
    kill -TERM "$pid" 2>/dev/null
    random_sleep 0 8
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    check_logs "$data" "$REFERENCE"
    if cmp -s "$ini" "$WORK/old.ini"; then
        state="settings file as before"
    elif settings_whole "$ini"; then
        state="settings file saved whole"
    else
        fail "close trial $i: the settings file is cut short"
        state="settings file BROKEN"
    fi
    echo "close trial $i: $(sed 's/^[^:]*: //' "$WORK/check"); $state"
done

# 4: kill -9 inside the settings save, held there by strace: once while the new file is being
#    synced under its temporary name, once just before the rename. The old file must be whole,
#    and the next run must read it and save over the leftover temporary file.
if command -v strace >/dev/null; then
    for held in fsync rename; do
        trials=$((trials + 1))
        data="$WORK/save-$held"
        mkdir -p "$data"
        cp "$WORK"/reference/*.ini "$data/"
        ini=$(ls "$data"/*.ini)
        LC_ALL=C sed -i 's/^GM\(.*\)=150\r$/GM\1=123\r/' "$ini"
        grep -q "=123" "$ini" || fail "save-$held: the factor could not be set for the trial"
        cp "$ini" "$WORK/old.ini"
        strace -f -o /dev/null -e trace="$held" -e inject="$held:delay_enter=3000000" \
            "$BIN/vextrion" --headless --fast --input "$WORK/clicks.flac" --data-dir "$data" \
            --start-time "$START" >/dev/null 2>&1 &
        tracer=$!
        sleep 1
        pid=$(pgrep -P "$tracer" | head -n 1)
        kill -TERM "$pid"
        sleep 1.5  # the Stop summary is written at once; the save waits in the held call
        temps() { ls "$ini".tmp-* 2>/dev/null; }
        [ -n "$(temps)" ] || [ "$held" = fsync ] || fail "save-$held: no save under way"
        kill -9 "$pid"
        wait "$tracer" 2>/dev/null
        cmp -s "$ini" "$WORK/old.ini" || fail "save-$held: the settings file changed under a kill"
        left=$([ -n "$(temps)" ] && echo "a temporary file left" || echo "no temporary file")
        "$BIN/vextrion" --headless --fast --input "$WORK/clicks.flac" --data-dir "$data" \
            --start-time "$START" >/dev/null 2>&1 || fail "save-$held: the next run failed"
        settings_whole "$ini" && grep -q "=123" "$ini" && [ -z "$(temps)" ] ||
            fail "save-$held: the next run did not keep the old settings or left the temporary file"
        check_logs "$data"  # its settings record holds the factor 123
        echo "save trial ($held held): settings file as before, $left; the next run saved it whole"
    done
else
    echo "save trials: skipped (no strace)"
fi

echo "kill_trials: $trials trials, $failed failures"
[ "$failed" -eq 0 ]
