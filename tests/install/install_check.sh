#!/bin/sh
# Installs the build into a temporary prefix and checks it file by file: the programs, the desktop
# entry and the AppStream data (with their validators), the icons, the readme, the man page (as
# man renders it); then, as root, the installed program run by an ordinary user from a read-only
# prefix, which must keep its log and settings under $XDG_DATA_HOME/vextrion.
# Usage: install_check.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d /tmp/vx-install.XXXXXX)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix
fail() { echo "install_check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expect_file() {  # path below the prefix, then "x" when it must be executable
    [ -f "$prefix/$1" ] || fail "missing $1"
    if [ "${2:-}" = x ]; then [ -x "$prefix/$1" ] || fail "$1 is not executable"; fi
    echo "ok  $1"
}
expect_file bin/vextrion x
expect_file libexec/vextrion/vextrion-window x
expect_file share/applications/org.vextrion.Vextrion.desktop
expect_file share/metainfo/org.vextrion.Vextrion.metainfo.xml
expect_file share/doc/vextrion/readme.txt
expect_file share/doc/vextrion/readme.en.txt
# The Japanese readme beside the English one, both UTF-8 text.
grep -q '設定' "$prefix/share/doc/vextrion/readme.txt" || fail "readme.txt is not the Japanese readme"
grep -q 'WIRING A COUNTER' "$prefix/share/doc/vextrion/readme.en.txt" || fail "readme.en.txt"
expect_file share/man/man1/vextrion.1.gz
expect_file share/doc/vextrion/copyright
expect_file share/doc/vextrion/changelog.gz
expect_file lib/systemd/system/vextrion@.service
grep -q "^ExecStart=.*/bin/vextrion --headless" "$prefix/lib/systemd/system/vextrion@.service" ||
    fail "the unit's ExecStart"
if command -v systemd-analyze >/dev/null 2>&1; then
    # The unit names its program by the configured prefix; it is verified against this tree,
    # its man page included.
    sed "s|^ExecStart=[^ ]*|ExecStart=$prefix/bin/vextrion|" "$prefix/lib/systemd/system/vextrion@.service" \
        >"$work/vextrion@.service"
    (cd "$work" && MANPATH="$prefix/share/man" systemd-analyze verify ./vextrion@3.service) ||
        fail "systemd-analyze verify vextrion@.service"
    echo "ok  systemd-analyze verify"
fi
for size in 16 22 24 32 48 64 128 256; do
    icon=share/icons/hicolor/${size}x${size}/apps/vextrion.png
    expect_file "$icon"
    file -b "$prefix/$icon" | grep -q "^PNG image data, $size x $size," ||
        fail "$icon: $(file -b "$prefix/$icon")"
done
# Nothing but these: no test program, no build leftover.
extra=$(cd "$prefix" && find . -type f | grep -v -e '^./bin/vextrion$' -e '^./libexec/vextrion/vextrion-window$' \
    -e '^./share/applications/' -e '^./share/metainfo/' -e '^./share/doc/vextrion/readme' \
    -e '^./share/man/man1/vextrion.1.gz$' -e '^./share/doc/vextrion/copyright$' \
    -e '^./share/doc/vextrion/changelog.gz$' -e '^./share/icons/hicolor/' -e '^./lib/systemd/system/vextrion@.service$' \
    -e '^./share/vextrion/' || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

desktop-file-validate "$prefix/share/applications/org.vextrion.Vextrion.desktop" ||
    fail "desktop-file-validate"
grep -q '^Exec=vextrion$' "$prefix/share/applications/org.vextrion.Vextrion.desktop" || fail "Exec"
appstreamcli validate --no-net "$prefix/share/metainfo/org.vextrion.Vextrion.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate"
echo "ok  validators"

# The man page renders without a warning and names the options.
warnings=$(gzip -dc "$prefix/share/man/man1/vextrion.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/vextrion.1.gz" 2>&1)
for word in NAME SYNOPSIS --data-dir --headless FILES XDG_DATA_HOME "EXIT STATUS" "SEE ALSO"; do
    echo "$page" | grep -q -- "$word" || fail "the man page lacks $word"
done
# Every usage line in the synopsis, none fallen into the description.
synopsis=$(echo "$page" | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p')
for usage in --headless --analyze --plot; do
    echo "$synopsis" | grep -Eq -- "^ +vextrion +$usage" || fail "the synopsis lacks $usage: $synopsis"
done
echo "ok  man page"

"$prefix/bin/vextrion" --version | grep -q '^Vextrion ' || fail "vextrion --version"
echo "ok  vextrion --version"

if [ "$(id -u)" -ne 0 ] || ! command -v runuser >/dev/null; then
    echo "install_check: not root: the ordinary-user run is left out"
    exit 0
fi

# An ordinary user, a prefix nobody can write, and a recording to measure from.
chmod 755 "$work"
chmod -R a+rX,a-w "$prefix"
sox -n -r 11025 -c 2 -b 16 "$work/clicks.wav" synth 61 square 2 >/dev/null 2>&1 || fail "sox"
chmod a+r "$work/clicks.wav"
mkdir "$work/home" && chown nobody "$work/home"
as_user() { runuser -u nobody -- env XDG_DATA_HOME="$work/home/data" HOME=/nonexistent "$@"; }

as_user "$prefix/bin/vextrion" --headless --input "$work/clicks.wav" --fast --minutes 1 >/dev/null ||
    fail "the headless run as nobody"
ls "$work/home/data/vextrion/"gc*/gc-clicks.w-*.txt >/dev/null 2>&1 || fail "no log under XDG_DATA_HOME"
[ -f "$work/home/data/vextrion/clicks.w.ini" ] || fail "no settings file under XDG_DATA_HOME"
[ "$(stat -c %a "$work/home/data/vextrion")" = 700 ] || fail "the data folder is not 0700"
[ -z "$(find "$prefix" -newer "$work/clicks.wav" -print -quit)" ] || fail "something was written in the prefix"
echo "ok  headless run as nobody keeps its files in \$XDG_DATA_HOME/vextrion"

# The window, found in libexec through the launcher, closes on SIGTERM and saves its settings.
rm -rf "$work/home/data"
(exec runuser -u nobody -- env XDG_DATA_HOME="$work/home/data" HOME=/nonexistent \
    QT_QPA_PLATFORM=offscreen "$prefix/bin/vextrion" --input "$work/clicks.wav" >"$work/window.out" 2>&1) &
pid=$!
# The log folder is made after the window has taken over the signals.
for _ in $(seq 1 200); do
    ls -d "$work/home/data/vextrion/"gc* >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 0.5
# The window itself, not runuser, is told to close.
child=$(pgrep -P "$pid" || true)
[ -n "$child" ] || fail "the window run as nobody ended early: $(cat "$work/window.out")"
kill -TERM "$child"
wait "$pid" || fail "the window run as nobody: $(cat "$work/window.out")"
[ -f "$work/home/data/vextrion/clicks.w.ini" ] || fail "the window saved no settings under XDG_DATA_HOME"
ls -d "$work/home/data/vextrion/"gc* >/dev/null 2>&1 || fail "the window made no log folder under XDG_DATA_HOME"
echo "ok  window run as nobody keeps its files in \$XDG_DATA_HOME/vextrion"
