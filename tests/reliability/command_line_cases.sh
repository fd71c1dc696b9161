#!/bin/bash
# Every option of the real `vextrion` with a missing, empty, huge, malformed or out-of-range
# value: a usage error exits 2 with the usage text on stderr, a value that is well formed but
# names nothing usable exits 1 with a message, and nothing crashes, hangs or writes beside the
# program.
#   command_line_cases.sh VEXTRION
set -u
VEXTRION=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vx-cli-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
HUGE=$(head -c 100000 /dev/zero | tr '\0' '9')  # the longest a single argument may be is 128 KB
HUGE_TEXT=$(head -c 100000 /dev/zero | tr '\0' 'x')
DATA="$WORK/data"
mkdir -p "$DATA"
BIN_BEFORE=$(ls "$(dirname "$VEXTRION")" | sort)
failed=0
cases=0

# expect CODE PATTERN ARGS...: runs vextrion ARGS, wants exit CODE and PATTERN (unless empty) on
# stderr.
expect() {
    local code=$1 pattern=$2
    shift 2
    cases=$((cases + 1))
    local got=0
    (cd "$WORK" && timeout 20 "$VEXTRION" "$@") >"$WORK/out" 2>"$WORK/err" </dev/null || got=$?
    local shown
    shown=$(printf '%s ' "$@" | cut -c 1-70)
    if [ "$got" -ne "$code" ] || { [ -n "$pattern" ] && ! grep -q -- "$pattern" "$WORK/err"; }; then
        echo "FAIL: vextrion $shown: exit $got (wanted $code), stderr:" >&2
        head -c 400 "$WORK/err" | sed 's/^/    /' >&2
        failed=$((failed + 1))
    fi
}
usage() { expect 2 "Usage: vextrion" "$@"; }

# Options that take a value: missing, empty (both spellings), huge, malformed.
usage --input
usage --input=
usage --input ""
usage --data-dir
usage --data-dir=
usage --data-dir ""
usage --headless --minutes
usage --headless --minutes=
usage --headless --minutes ""
usage --headless --minutes abc
usage --headless --minutes 12abc
usage --headless --minutes -5
usage --headless --minutes 0
usage --headless --minutes 1.5
usage --headless --minutes " 5"
usage --headless --minutes 99999999999999999999
usage --headless --minutes "$HUGE"
usage --headless --minutes=10000000
usage --headless --fast --input x.wav --start-time
usage --headless --fast --input x.wav --start-time=
usage --headless --fast --input x.wav --start-time ""
usage --headless --fast --input x.wav --start-time yesterday
usage --headless --fast --input x.wav --start-time "2024-02-30 00:00:00"
usage --headless --fast --input x.wav --start-time "2023-02-29 00:00:00"
usage --headless --fast --input x.wav --start-time "2024-01-01 24:00:00"
usage --headless --fast --input x.wav --start-time "2024-01-01 00:00:60"
usage --headless --fast --input x.wav --start-time "99999-01-01 00:00:00"
usage --headless --fast --input x.wav --start-time "1969-12-31 23:59:59"
usage --headless --fast --input x.wav --start-time "2024-01-01T00:00"
usage --headless --fast --input x.wav --start-time "2024-01-01 00:00:00+9"
usage --headless --fast --input x.wav --start-time "2024-01-01 00:00:00x"
usage --headless --fast --input x.wav --start-time "$HUGE"
# Flags given a value, unknown options, options that need others.
usage --headless=1
usage --fast=yes
usage --list-devices=
usage --help=x
usage --version=1
usage --bogus
usage "--$HUGE_TEXT"
usage --fast --input x.wav
usage --headless --fast
usage --minutes 5
usage --start-time "2024-01-01 00:00:00"
usage --headless --input x.wav --start-time "2024-01-01 00:00:00"

# Well-formed values that name nothing usable: a message and exit 1, never a crash.
expect 1 "no such file" --headless --fast --input "$WORK/missing.wav" --data-dir "$DATA"
expect 1 "cannot be used" --headless --fast --input "$WORK/$HUGE_TEXT" --data-dir "$DATA"
expect 1 "cannot be used" --headless --input "$WORK/missing.wav" --data-dir "$DATA"
expect 1 "no such file" --headless --fast --input "$WORK/missing.wav" --data-dir "$WORK/nowhere"
[ -d "$WORK/nowhere" ] || { echo "FAIL: a missing --data-dir was not made"; failed=1; }
expect 1 "data folder" --headless --data-dir "$WORK/$HUGE_TEXT"
expect 1 "not a folder" --headless --data-dir /dev/null
printf 'not a sound\n' >"$WORK/notes.wav"
expect 1 "not an audio file" --headless --fast --input "$WORK/notes.wav" --data-dir "$DATA"
# A device number that names no device.
for n in 99 -5; do
    expect 1 "Fail to open Wave In device" --headless --data-dir "$DATA" -- "$n"
done
# What is no whole number of an int is no device number at all.
for n in 99999999999999999999 "$HUGE" 2abc usb; do
    expect 2 "the device number must be a whole number" --headless --data-dir "$DATA" -- "$n"
done
# Listing takes no value and no device number.
expect 2 "--list-devices takes no further argument" --list-devices "$HUGE"
expect 0 "" --list-devices
grep -q "Simulated GM tube" "$WORK/out" || { echo "FAIL: --list-devices listed nothing" >&2; failed=$((failed + 1)); }
expect 0 "" --version "$HUGE"

if [ "$(ls "$(dirname "$VEXTRION")" | sort)" != "$BIN_BEFORE" ]; then
    echo "FAIL: a run left files beside the program" >&2
    failed=$((failed + 1))
fi
echo "command_line_cases: $cases cases, $failed failed"
[ "$failed" -eq 0 ]
