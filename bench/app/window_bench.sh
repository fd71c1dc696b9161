#!/bin/sh
# The window against the least a Qt Widgets program showing a live picture does (minimal_window:
# one window repainting a small area at 10 Hz), both on an Xvfb server of the script's own:
# time from exec to the window mapped, share of one core while it captures the simulated tube
# without a measurement (after a 3 s settling), resident memory at the end.
# Targets: mapped within 80 ms, at most 0.7 % of one core, at most 40 MB resident.
#
#   bench/app/window_bench.sh [BUILD_DIR] [RUNS]      (RUNS default 3; VX_BENCH_SECONDS 20)
#
# VX_BENCH_BEFORE=OTHER_BUILD/bin/vextrion adds that build's window to every round (before,
# after, minimal), so a change is measured against what it replaces in the same run.
set -eu
. "$(dirname "$0")/../bench_common.sh"
RUNS=${2:-3}
bench_build vextrion vextrion-window window_probe minimal_window
VEXTRION=${VX_BENCH_VEXTRION:-$BUILD/bin/vextrion}
SECONDS_EACH=${VX_BENCH_SECONDS:-20}

DISPLAY_NUMBER=$((150 + $$ % 100))
Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill "$XVFB" 2>/dev/null || true; bench_cleanup' EXIT INT TERM
export DISPLAY=":$DISPLAY_NUMBER"
mkdir -p "$WORK/data" "$WORK/run"
chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR="$WORK/run"
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done
SIM=$("$VEXTRION" --list-devices | awk -F: '/Simulated GM tube/ {print $1; exit}')


BEFORE=${VX_BENCH_BEFORE:-}

# probe LABEL VEXTRION: one window run, a row of the table
probe() {
    "$BUILD/bin/window_probe" --title "Vextrion (Tessaquin)" --settle 3 \
        --cpu-seconds "$SECONDS_EACH" -- "$2" --data-dir "$WORK/data" "$SIM" |
        awk -v label="$1" '/^start_to_window_shown_ms/ { ms = $2 } /^cpu_percent/ { cpu = $2 }
             /^VmRSS/ { rss = $2 / 1024 } END { print label, ms, cpu, rss }' >>"$WORK/rows"
}

: >"$WORK/rows"
i=0
while [ "$i" -lt "$RUNS" ]; do
    [ -n "$BEFORE" ] && probe P "$BEFORE"
    probe A "$VEXTRION"
    "$BUILD/bin/window_probe" --title "Minimal Qt window" --settle 3 \
        --cpu-seconds "$SECONDS_EACH" -- "$BUILD/bin/minimal_window" |
        awk '/^start_to_window_shown_ms/ { ms = $2 } /^cpu_percent/ { cpu = $2 }
             /^VmRSS/ { rss = $2 / 1024 } END { print "B", ms, cpu, rss }' >>"$WORK/rows"
    i=$((i + 1))
done

echo "the window against a minimal Qt window; $RUNS pairs of $SECONDS_EACH s, $(nproc) CPUs"
awk 'function median(a, n,   i, j, t) {
         for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
         return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
     $1 == "P" { np++; pm[np] = $2; pc[np] = $3; pr[np] = $4 }
     $1 == "A" { na++; am[na] = $2; ac[na] = $3; ar[na] = $4 }
     $1 == "B" { nb++; bm[nb] = $2; bc[nb] = $3; br[nb] = $4
                 rm[nb] = am[nb] / $2; rc[nb] = ac[nb] / ($3 > 0 ? $3 : 1e-9); rr[nb] = ar[nb] / $4
                 if (np) { qm[nb] = pm[nb] / $2; qc[nb] = pc[nb] / ($3 > 0 ? $3 : 1e-9); qr[nb] = pr[nb] / $4 } }
     END {
         printf "%-10s %12s %12s %12s\n", "", "mapped_ms", "core_%", "rss_MB"
         if (np) printf "%-10s %12.1f %12.3f %12.1f\n", "before", median(pm, np), median(pc, np), median(pr, np)
         printf "%-10s %12.1f %12.3f %12.1f\n", "vextrion", median(am, na), median(ac, na), median(ar, na)
         printf "%-10s %12.1f %12.3f %12.1f\n", "minimal", median(bm, nb), median(bc, nb), median(br, nb)
         if (np) printf "before_ratio_mapped %.3f\nbefore_ratio_core %.3f\nbefore_ratio_rss %.3f\n", median(qm, nb), median(qc, nb), median(qr, nb)
         printf "ratio_mapped %.3f\nratio_core %.3f\nratio_rss %.3f\n", median(rm, nb), median(rc, nb), median(rr, nb)
     }' "$WORK/rows"
echo "targets: vextrion mapped_ms <= 80, core_% <= 0.7, rss_MB <= 40"
