#!/usr/bin/env bash
# What the call recogniser adds to the console's monitoring: the console
# under Xvfb with a private sound server, recording the monitor of the sink
# into which a steady 1 kHz tone plays (the recogniser follows it as a
# line), run in turns without and with --print-calls (the recogniser on its
# own thread), in the same run: A B A B, SECONDS each after WARM seconds of
# start-up. CPU from every thread's /proc/<pid>/task/<tid>/schedstat
# (nanoseconds on a processor); the recogniser's thread (zant-decode) also
# alone.
#   bench/recogniser_cpu.sh [SECONDS=30]
# Programs from $ZANT_BUILD (default build/): zant, tests/tonegen.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

SECS=${1:-30}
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

echo "recogniser_cpu: ${SECS} s per phase, A (console) B (console --print-calls) A B" >&2
plain_ns=0 plain_t=0 with_ns=0 with_t=0 decode_ns=0
for round in 1 2; do
  read -r a _ t <<<"$(phase)"
  plain_ns=$((plain_ns + a)); plain_t=$((plain_t + t))
  read -r a d t <<<"$(phase --print-calls)"
  with_ns=$((with_ns + a)); with_t=$((with_t + t)); decode_ns=$((decode_ns + d))
  echo "round $round done" >&2
done
awk -v p="$plain_ns" -v pt="$plain_t" -v w="$with_ns" -v wt="$with_t" -v d="$decode_ns" 'BEGIN {
  printf "console without the recogniser: %.3f %% of one core\n", 100 * p / pt
  printf "console with the recogniser: %.3f %% of one core\n", 100 * w / wt
  printf "difference: %.3f %% of one core\n", 100 * w / wt - 100 * p / pt
  printf "recogniser thread alone: %.4f %% of one core\n", 100 * d / wt
}'
