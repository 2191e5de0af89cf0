#!/usr/bin/env bash
# What the call recogniser adds to the console's monitoring: the console
# under Xvfb with a private sound server, recording the monitor of the sink
# into which a steady 1 kHz tone plays (the recogniser follows it as a
# line), two at once, one without and one with --print-calls (the
# recogniser on its own thread), each on its own display, which one starts
# first and on which display alternating; ROUNDS rounds of SECONDS each
# after WARM seconds of start-up, medians of the rounds and of their
# differences. CPU from every thread's /proc/<pid>/task/<tid>/schedstat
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
PLAY_PID= APP_PIDS=
cleanup() {
  [ -n "$APP_PIDS" ] && kill $APP_PIDS 2>/dev/null
  [ -n "$PLAY_PID" ] && kill "$PLAY_PID" 2>/dev/null
  zant_xvfb_stop || true
  [ -n "${XVFB_A:-}" ] && kill "$XVFB_A" 2>/dev/null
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

# One round: two consoles side by side over the same seconds, one without
# and one with the recogniser, so that the machine's drift falls on both
# alike; $1 = which starts first. Prints "plain_ns with_ns decode_ns seconds".
round() {
  local first=$1 p w
  if [ "$first" = plain ]; then
    DISPLAY=$DISPLAY_A QT_QPA_PLATFORM=xcb "$ZANT" >"$TMP/plain" 2>&1 & p=$!
    DISPLAY=$DISPLAY_B QT_QPA_PLATFORM=xcb "$ZANT" --print-calls >"$TMP/with" 2>&1 & w=$!
  else
    DISPLAY=$DISPLAY_A QT_QPA_PLATFORM=xcb "$ZANT" --print-calls >"$TMP/with" 2>&1 & w=$!
    DISPLAY=$DISPLAY_B QT_QPA_PLATFORM=xcb "$ZANT" >"$TMP/plain" 2>&1 & p=$!
  fi
  APP_PIDS="$p $w"
  sleep "$WARM"
  kill -0 "$p" 2>/dev/null && kill -0 "$w" 2>/dev/null || {
    cat "$TMP/plain" "$TMP/with" >&2; echo "a console ended early" >&2; exit 1; }
  local p0 w0 d0 p1 w1 d1 t0 t1
  t0=$(date +%s%N); read -r p0 _ <<<"$(cpu_ns "$p" zant-decode)"; read -r w0 d0 <<<"$(cpu_ns "$w" zant-decode)"
  sleep "$SECS"
  t1=$(date +%s%N); read -r p1 _ <<<"$(cpu_ns "$p" zant-decode)"; read -r w1 d1 <<<"$(cpu_ns "$w" zant-decode)"
  kill $APP_PIDS; wait $APP_PIDS 2>/dev/null || true; APP_PIDS=
  echo "$((p1 - p0)) $((w1 - w0)) $((d1 - d0)) $((t1 - t0))"
}

zant_pulse_start
# A display each, so that neither window covers the other.
zant_xvfb_start
DISPLAY_A=$DISPLAY XVFB_A=$ZANT_XVFB_PID
zant_xvfb_start
DISPLAY_B=$DISPLAY
"$TONEGEN" 1000 100000 16000 |
  pacat --device=zant_sink --raw --format=s16le --rate=22050 --channels=1 --latency-msec=200 &
PLAY_PID=$!
sleep 1

echo "recogniser_cpu: ${SECS} s per round, ${ROUNDS} rounds of two consoles side by side, without and with --print-calls" >&2
: >"$TMP/rows"
for r in $(seq "$ROUNDS"); do
  first=plain; [ $((r % 2)) = 0 ] && first=with
  read -r a b d t <<<"$(round "$first")"
  echo "$a $b $d $t" >>"$TMP/rows"
  awk -v a="$a" -v b="$b" -v t="$t" -v r="$r" \
    'BEGIN { printf "round %d: %.3f %% without, %.3f %% with\n", r, 100 * a / t, 100 * b / t }' >&2
done
awk 'function median(v, n,   i, j, x) {
       for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
       return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
     }
     { n++; p[n] = 100 * $1 / $4; w[n] = 100 * $2 / $4; d[n] = w[n] - p[n]; r[n] = 100 * $3 / $4 }
     END {
       printf "console without the recogniser: %.3f %% of one core (median of %d)\n", median(p, n), n
       printf "console with the recogniser: %.3f %% of one core\n", median(w, n)
       printf "difference: %.3f %% of one core (median of the rounds)\n", median(d, n)
       printf "recogniser thread alone: %.4f %% of one core\n", median(r, n)
     }' "$TMP/rows"
