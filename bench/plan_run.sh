#!/usr/bin/env bash
# A built-in receiver plan of 28 channels (receiver-mode-0) from the run's
# start to its end, every question answered YES over SCPI at once, and the
# console's CPU meanwhile, against the baseline of the console with
# --journal sent the same 28 calls over SCPI; ROUNDS rounds, the two
# alternating which goes first; medians of the seconds, of the CPU shares
# and of the ratio run/baseline per round; then one run with --report: its
# start to the report written, and the report's size.
#   bench/plan_run.sh [ROUNDS=5]
# Programs from $ZANT_BUILD (default build/): zant.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
ROUNDS=${1:-5}
BUILD=${ZANT_BUILD:-$ZANT_ROOT/build}
[ -x "$BUILD/zant" ] || { echo "missing $BUILD/zant" >&2; exit 1; }
cleanup() { zant_xvfb_stop || true; zant_pulse_stop || true; }
trap cleanup EXIT INT TERM
zant_pulse_start
zant_xvfb_start
export QT_QPA_PLATFORM=xcb
port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
one() { /usr/bin/python3 "$ZANT_ROOT/bench/plan_run.py" "$BUILD/zant" "$(port)" "$1"; }
rows=()
for r in $(seq "$ROUNDS"); do
  run="FAILED" base="FAILED"
  if [ $((r % 2)) = 1 ]; then
    run=$(one run) || true; base=$(one journal) || true
  else
    base=$(one journal) || true; run=$(one run) || true
  fi
  [[ $run == FAILED* || $base == FAILED* ]] && { echo "round $r: run '$run' baseline '$base'"; echo FAILED; exit 1; }
  echo "round $r: run $run, baseline $base (seconds, CPU seconds)" >&2
  rows+=("$run $base")
done
printf '%s\n' "${rows[@]}" | /usr/bin/python3 -c '
import statistics, sys
rows = [list(map(float, l.split())) for l in sys.stdin if l.strip()]
run_s = statistics.median(r[0] for r in rows)
run_cpu = statistics.median(100 * r[1] / r[0] for r in rows)
base_cpu = statistics.median(100 * r[3] / r[2] for r in rows)
ratio = statistics.median((r[1] / r[0]) / (r[3] / r[2]) for r in rows)
print(f"receiver-mode-0 (28 channels): {run_s:.1f} s start to end (median of {len(rows)})")
print(f"CPU during the run {run_cpu:.1f} %, with --journal and the same calls {base_cpu:.1f} %, ratio {ratio:.2f} (medians)")
'
# Once more with its report: start to the report on the disk, and its size.
report=$(one report) || true
if [[ $report == FAILED* || -z $report ]]; then
  echo "receiver-mode-0 with --report: $report"
  echo FAILED
  exit 1
fi
read -r secs bytes pdf <<<"$report"
echo "receiver-mode-0 with --report: $secs s start to report written; report $bytes bytes (PDF $pdf)"
