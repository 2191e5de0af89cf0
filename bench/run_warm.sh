#!/usr/bin/env bash
# How long scripts/run takes on a warm machine when nothing changed since
# its last build (packages installed, build/ up to date), from the script's
# start to the console's end with --help (which needs no window); a private
# display and sound server are given to it, so it starts none of its own.
# Baseline, measured in the same run: what each start did before unchanged
# builds were skipped, the same steps by hand: a package query each, cmake's
# configure and build of the console (which find nothing to do), the
# display and server checks, the console.
#   bench/run_warm.sh [N]      N runs each, default 9
# Prints the medians and their ratio, or FAILED.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

runs=${1:-9}
build=$ZANT_ROOT/build
cleanup() { zant_xvfb_stop || true; zant_pulse_stop || true; }
trap cleanup EXIT INT TERM
zant_pulse_start
zant_xvfb_start

median() { printf '%s\n' "$@" | zant_median; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }

baseline() {
  local p
  for p in "${ZANT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'
  done
  cmake -S "$ZANT_ROOT" -B "$build" -DCMAKE_BUILD_TYPE="${ZANT_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target zant >/dev/null
  pactl info >/dev/null 2>&1
  xdpyinfo >/dev/null 2>&1
  "$build/zant" --help >/dev/null
}

# One start that brings the build and its stamp up to date.
if ! "$ZANT_ROOT/scripts/run" --help >/dev/null 2>&1; then
  echo "scripts/run, nothing changed: FAILED (scripts/run --help failed)"
  exit 1
fi
new=() old=()
for ((i = 0; i < runs; i++)); do
  t=$(now)
  "$ZANT_ROOT/scripts/run" --help >/dev/null 2>&1 || { echo "scripts/run, nothing changed: FAILED"; exit 1; }
  new+=("$(since "$t")")
  t=$(now)
  baseline >/dev/null 2>&1 || { echo "baseline: FAILED"; exit 1; }
  old+=("$(since "$t")")
done
m_new=$(median "${new[@]}") m_old=$(median "${old[@]}")
echo "scripts/run, nothing changed: median $m_new s of $runs"
echo "baseline (package queries, configure and build): median $m_old s of $runs"
awk -v a="$m_new" -v b="$m_old" 'BEGIN { printf "ratio: %.2f of the baseline\n", a / b }'
