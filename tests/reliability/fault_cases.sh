#!/bin/bash
# Faults around a real measurement with `vextrion --headless`: a full disk, a link to /dev/full
# as the log, a read-only program (data) folder, a log folder the user cannot write, the log
# deleted or replaced while open, the recording cut short while it plays. Each must be told on stderr, end
# without a crash, and leave every record written before the fault whole.
#   fault_cases.sh BIN_DIR
# The full disk and the read-only folder need root (a small tmpfs is mounted); the unwritable
# log folder needs root to run the program as "nobody". Without root they are skipped.
set -u
BIN=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vx-fault-XXXXXX")
chmod 755 "$WORK"
MOUNTS=""
cleanup() {
    for m in $MOUNTS; do umount "$m" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
START="2026-01-01 00:00:00"
# The simulated tube's device number (after any sound card).
SIM=$("$BIN/vextrion" --list-devices | awk -F: '/Simulated GM tube/ {print $1; exit}')
DAY=gc20260101
failed=0
cases=0
skipped=0

fail() {
    echo "FAIL: $*" >&2
    failed=$((failed + 1))
}
note() { echo "  $*"; }

# run NAME EXPECTED_EXIT STDERR_PATTERN DATA ARGS...: the replay of the click recording.
run() {
    local name=$1 code=$2 pattern=$3 data=$4
    shift 4
    cases=$((cases + 1))
    local got=0
    timeout 120 "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" </dev/null || got=$?
    [ "$got" -lt 128 ] || fail "$name: killed by signal $((got - 128))"
    [ "$got" -eq "$code" ] || fail "$name: exit $got, wanted $code"
    grep -q -- "$pattern" "$WORK/$name.err" || fail "$name: stderr lacks \"$pattern\""
    echo "$name: exit $got; $(grep -m1 -- "$pattern" "$WORK/$name.err" | cut -c 1-150)"
}

# Every log of the case is whole; with a reference, its records before any summary are the
# reference's.
logs_whole() {
    local name=$1 data=$2 reference=${3:-}
    for log in "$data"/gc*/gc-*.txt; do
        [ -e "$log" ] || continue
        local args=()
        [ -n "$reference" ] && args=(--prefix-of "$reference")
        "$BIN/vx_log_check" "${args[@]}" "$log" >"$WORK/check" || fail "$name: $(cat "$WORK/check")"
        note "$(sed "s|^$WORK/||" "$WORK/check")"
    done
}

replay() { echo "$BIN/vextrion --headless --fast --input $WORK/clicks.flac --data-dir $1 --start-time"; }

small_tmpfs() {
    local dir=$1 size=$2
    mkdir -p "$dir"
    mount -t tmpfs -o "size=$size,mode=0755" tmpfs "$dir" 2>/dev/null || return 1
    MOUNTS="$dir $MOUNTS"
}

"$BIN/vx_make_long_recording" "$WORK/clicks.flac" 6 300 7 0 >/dev/null
mkdir -p "$WORK/reference"
$(replay "$WORK/reference") "$START" >/dev/null 2>&1 || fail "the unbroken replay failed"
REFERENCE=$(ls "$WORK"/reference/$DAY/gc-*.txt)

# 1. The disk fills up while the log grows: 8 KB of tmpfs for the settings file and the log.
if small_tmpfs "$WORK/full" 8k; then
    run full_disk 1 "No space left on device" "$WORK/full" $(replay "$WORK/full") "$START"
    grep -q "records are missing from the log" "$WORK/full_disk.err" ||
        fail "full_disk: the end does not say that records are missing"
    logs_whole full_disk "$WORK/full" "$REFERENCE"
    umount "$WORK/full" && MOUNTS=${MOUNTS#"$WORK/full "}
else
    echo "full_disk: skipped (cannot mount a tmpfs here)"
    skipped=$((skipped + 1))
fi

# 2. A link to /dev/full in the log file's place: refused, nothing is written through it.
mkdir -p "$WORK/devfull/$DAY"
ln -s /dev/full "$WORK/devfull/$DAY/gc-clicks.f-000000.txt"
run dev_full 1 "symbolic link" "$WORK/devfull" $(replay "$WORK/devfull") "$START"
grep -q "データ保管用ファイルを準備できません (400)" "$WORK/dev_full.err" ||
    fail "dev_full: no message box text"

# 3. The program (data) folder is read-only: no log folder, no log, no settings saved.
if small_tmpfs "$WORK/readonly" 64k && mount -o remount,ro "$WORK/readonly" 2>/dev/null; then
    run readonly_folder 1 "データ保管用ファイルを準備できません (400)" "$WORK/readonly" \
        $(replay "$WORK/readonly") "$START"
    grep -q "Read-only file system" "$WORK/readonly_folder.err" ||
        fail "readonly_folder: the reason is not told"
else
    echo "readonly_folder: skipped (cannot mount a read-only tmpfs here)"
    skipped=$((skipped + 1))
fi

# 4. The log folder exists but the user may not write in it (run as "nobody").
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    mkdir -p "$WORK/locked/$DAY"
    cp "$WORK/clicks.flac" "$WORK/locked/"
    chown -R nobody "$WORK/locked"
    chmod 555 "$WORK/locked/$DAY"
    run locked_log_folder 1 "Permission denied" "$WORK/locked" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$BIN/vextrion" --headless --fast --input "$WORK/locked/clicks.flac" \
        --data-dir "$WORK/locked" --start-time "$START"
    grep -q "データ保管用ファイルを準備できません" "$WORK/locked_log_folder.err" ||
        fail "locked_log_folder: no message box text"
    ls "$WORK"/locked/*.ini >/dev/null 2>&1 || fail "locked_log_folder: the settings were not saved"
else
    echo "locked_log_folder: skipped (needs root to run as nobody)"
    skipped=$((skipped + 1))
fi

# 5, 6. The log deleted, or replaced by an editor's save, while a live measurement writes it
#    (simulated tube at 3000 CPM, runs of 20 counts: a record of ten runs every 4 s).
for how in deleted replaced; do
    data="$WORK/live-$how"
    mkdir -p "$data"
    printf '[SETTING]\r\n\x92\xe8\x8a\x6d\x93\x78\x83\x4a\x83\x45\x83\x93\x83\x67\x92\x6c=20\r\n' \
        >"$data/Simulate.ini"
    VX_SIM_CPM=3000 "$BIN/vextrion" --headless --data-dir "$data" "$SIM" >"$WORK/live-$how.out" \
        2>"$WORK/log_$how.err" &
    pid=$!
    sleep 2
    log=$(ls "$data"/gc*/gc-*.txt)
    if [ "$how" = deleted ]; then
        rm -f "$log"
    else
        printf 'my notes\r\n' >"$log.new" && mv "$log.new" "$log"
    fi
    sleep 10
    kill -TERM "$pid"
    code=0
    wait "$pid" || code=$?
    cases=$((cases + 1))
    [ "$code" -eq 0 ] || fail "log_$how: exit $code"
    grep -q "deleted or replaced" "$WORK/log_$how.err" || fail "log_$how: not told"
    [ -s "$log" ] || fail "log_$how: no file at the log's path"
    tr -d '\0' <"$log" | grep -q "Stop \[CPM\]" || fail "log_$how: the Stop summary is not in it"
    [ "$how" = replaced ] && { head -c 10 "$log" | grep -q "my notes" || fail "log_replaced: the new file's text is gone"; }
    echo "log_$how: exit $code; $(grep -m1 "deleted or replaced" "$WORK/log_$how.err" | cut -c 1-150)"
    note "$(tr -cd '\0' <"$log" | wc -c) records at the path after the fault, the Stop summary last"
done

# 7. The recording is cut short while it plays (paced, in real time).
"$BIN/vx_make_long_recording" "$WORK/short.wav" 0.01 3000 3 2 >/dev/null
mkdir -p "$WORK/cut"
"$BIN/vextrion" --headless --input "$WORK/short.wav" --data-dir "$WORK/cut" \
    >"$WORK/cut_recording.out" 2>"$WORK/cut_recording.err" &
pid=$!
sleep 3
truncate -s $(($(stat -c %s "$WORK/short.wav") / 2)) "$WORK/short.wav"
code=0
timeout 60 tail --pid="$pid" -f /dev/null || kill -9 "$pid"
wait "$pid" || code=$?
cases=$((cases + 1))
[ "$code" -eq 1 ] || fail "cut_recording: exit $code, wanted 1"
grep -q "could not be read to its end" "$WORK/cut_recording.err" || fail "cut_recording: not told"
echo "cut_recording: exit $code; $(grep -m1 "could not be read" "$WORK/cut_recording.err" | cut -c 1-150)"
logs_whole cut_recording "$WORK/cut"

echo "fault_cases: $cases cases, $failed failures, $skipped skipped"
[ "$failed" -eq 0 ]
