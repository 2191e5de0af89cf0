#!/usr/bin/env bash
# What the call recogniser adds to the console's monitoring: the console
# under Xvfb with a private sound server, recording the monitor of the sink
# into which a steady 1 kHz tone plays (the recogniser follows it as a
# line), two at once, one without and one with --print-calls (the
# recogniser on its own thread), each on its own display, which one starts
# first and on which display alternating; ROUNDS rounds of SECONDS each
# after WARM seconds of start-up, medians of the rounds and of their
# differences. CPU time from zant_cpu_ns; the recogniser's thread
# (zant-decode) also alone.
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
cpu_ns() { echo "$(zant_cpu_ns "$1") $(zant_cpu_ns --named "$2" "$1")"; }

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
# Each round's shares of one core in per cent: without, with, their
# difference, the recogniser's thread alone.
awk '{print 100 * $1 / $4, 100 * $2 / $4, 100 * ($2 - $1) / $4, 100 * $3 / $4}' "$TMP/rows" >"$TMP/shares"
# The median over the rounds of a column, in the format given; FAILED
# when there is none.
median_of() {  # column printf-format
  local m
  m=$(awk -v c="$1" '{print $c}' "$TMP/shares" | zant_median)
  if [ -n "$m" ]; then awk -v m="$m" -v f="$2" 'BEGIN {printf f, m}'; else echo FAILED; fi
}
n=$(wc -l <"$TMP/rows")
echo "console without the recogniser: $(median_of 1 %.3f) % of one core (median of $n)"
echo "console with the recogniser: $(median_of 2 %.3f) % of one core"
echo "difference: $(median_of 3 %.3f) % of one core (median of the rounds)"
echo "recogniser thread alone: $(median_of 4 %.4f) % of one core"
