#!/usr/bin/env bash
# Start-up time of the console: from the process start to its window being
# mapped, and to the window being painted (background, a frame line, a
# channel button face and the receive button's outline showing), under a
# private X server and a private sound server, warm cache. Medians of N runs,
# against a minimal Qt window measured the same way in the same run.
#   bench/startup.sh [N]        N runs each, default 20
#   ZANT_BUILD_DIR=dir          the build to measure, default build/
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

runs=${1:-20}
build=${ZANT_BUILD_DIR:-$ZANT_ROOT/build}
watch=$build/tests/startwatch
[ -x "$watch" ] && [ -x "$build/zant" ] || { zant_log "build first: $watch or $build/zant missing"; exit 1; }

XDG_RUNTIME_DIR=$(mktemp -d /tmp/zant-startup.XXXXXX)
export XDG_RUNTIME_DIR
cleanup() { zant_xvfb_stop || true; zant_pulse_stop || true; rm -rf "$XDG_RUNTIME_DIR"; }
trap cleanup EXIT INT TERM
zant_pulse_start
zant_xvfb_start
export QT_QPA_PLATFORM=xcb

median() { printf '%s\n' "$@" | zant_median; }

# measure NAME STARTWATCH-ARGUMENTS...: one warm-up start, then N measured
# ones; prints the medians and leaves the painted median in $painted.
measure() {
  local name=$1 maps=() paints=() m p i
  shift
  "$watch" "$@" >/dev/null
  for i in $(seq "$runs"); do
    sleep 0.2
    read -r m p < <("$watch" "$@")
    maps+=("$m"); paints+=("$p")
  done
  painted=$(median "${paints[@]}")
  printf '%-14s mapped %7.1f ms   painted %7.1f ms   (median of %d; painted min %s, max %s)\n' "$name" \
    "$(median "${maps[@]}")" "$painted" "$runs" "$(printf '%s\n' "${paints[@]}" | sort -n | head -1)" \
    "$(printf '%s\n' "${paints[@]}" | sort -n | tail -1)"
}

measure "console" --expect 300,487,128,128,128 --expect 3,233,255,255,255 --expect 42,340,79,103,143 \
  --expect 128,511,123,123,123 -- "$build/zant"
console=$painted
if [ -x "$build/bench/minimal_scope" ]; then
  measure "minimal window" --expect 2,2,192,220,192 -- "$build/bench/minimal_scope"
  awk -v a="$console" -v b="$painted" 'BEGIN {printf "ratio console / minimal window (painted): %.2f\n", a / b}'
fi
echo "target: painted under 400 ms"
