#!/usr/bin/env bash
# What the call recogniser adds to the console's monitoring: the console
# under Xvfb with a private sound server, recording the monitor of the sink
# into which a steady 1 kHz tone plays (the recogniser follows it as a
# line), run in turns without and with --print-calls (the recogniser on its
# own thread), in the same run: A B A B, SECONDS each after WARM seconds of
# start-up. CPU from every thread's /proc/<pid>/task/<tid>/schedstat
# (nanoseconds on a processor); the recogniser's thread (zant-decode) also
# alone.
#   bench/recogniser_cpu.sh [SECONDS=30] [ROUNDS=5]
# Programs from $ZANT_BUILD (default build/): zant, tests/tonegen.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

SECS=${1:-30}
ROUNDS=${2:-5}
WARM=5
BUILD=${ZANT_BUILD:-$ZANT_ROOT/build}
ZANT=$BUILD/zant
TONEGEN=$BUILD/tests/tonegen
for p in "$ZANT" "$TONEGEN"; do
  [ -x "$p" ] || { echo "missing $p (build the targets zant and tonegen)" >&2; exit 1; }
done
TMP=$(mktemp -d /tmp/zant-recogniser-cpu.XXXXXX)
PLAY_PID= APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$PLAY_PID" ] && kill "$PLAY_PID" 2>/dev/null
  zant_xvfb_stop || true
  zant_pulse_stop || true
  rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

# Nanoseconds on a processor of every thread of $1, and of its thread named $2.
cpu_ns() {
  local t all=0 named=0 v
  for t in /proc/"$1"/task/*; do
    v=$(awk '{print $1}' "$t/schedstat" 2>/dev/null) || continue
    all=$((all + v))
    [ "$(cat "$t/comm" 2>/dev/null)" = "$2" ] && named=$((named + v))
  done
  echo "$all $named"
}

# One phase: the console with the given options; prints "all_ns decode_ns seconds".
phase() {
  QT_QPA_PLATFORM=xcb "$ZANT" "$@" >"$TMP/out" 2>&1 &
  APP_PID=$!
  sleep "$WARM"
  kill -0 "$APP_PID" 2>/dev/null || { cat "$TMP/out" >&2; echo "the console ended early" >&2; exit 1; }
  local a0 d0 a1 d1 t0 t1
  t0=$(date +%s%N); read -r a0 d0 <<<"$(cpu_ns "$APP_PID" zant-decode)"
  sleep "$SECS"
  t1=$(date +%s%N); read -r a1 d1 <<<"$(cpu_ns "$APP_PID" zant-decode)"
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=
  echo "$((a1 - a0)) $((d1 - d0)) $((t1 - t0))"
}

zant_pulse_start
zant_xvfb_start
"$TONEGEN" 1000 100000 16000 |
  pacat --device=zant_sink --raw --format=s16le --rate=22050 --channels=1 --latency-msec=200 &
PLAY_PID=$!
sleep 1

echo "recogniser_cpu: ${SECS} s per phase, ${ROUNDS} rounds of A (console) B (console --print-calls)" >&2
: >"$TMP/rows"
for round in $(seq "$ROUNDS"); do
  read -r a _ t <<<"$(phase)"
  read -r b d u <<<"$(phase --print-calls)"
  echo "$a $t $b $d $u" >>"$TMP/rows"
  awk -v a="$a" -v t="$t" -v b="$b" -v u="$u" -v r="$round" \
    'BEGIN { printf "round %d: %.3f %% without, %.3f %% with\n", r, 100 * a / t, 100 * b / u }' >&2
done
awk 'function median(v, n,   i, j, x) {
       for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
       return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
     }
     { n++; p[n] = 100 * $1 / $2; w[n] = 100 * $3 / $5; d[n] = w[n] - p[n]; r[n] = 100 * $4 / $5 }
     END {
       printf "console without the recogniser: %.3f %% of one core (median of %d)\n", median(p, n), n
       printf "console with the recogniser: %.3f %% of one core\n", median(w, n)
       printf "difference: %.3f %% of one core (median of the rounds)\n", median(d, n)
       printf "recogniser thread alone: %.4f %% of one core\n", median(r, n)
     }' "$TMP/rows"
