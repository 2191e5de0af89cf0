#!/usr/bin/env bash
# What watching the input costs: the console under Xvfb with a private sound
# server and a steady 1 kHz tone playing into the sink, against a minimal Qt
# window that redraws a 1024-point polyline ten times a second, in the same
# run. CPU time (zant_cpu_ns) over the same window of SECONDS for each
# program, after WARM seconds of start-up; the sound server's and the X
# server's share is what they use beyond an idle phase with the tone alone.
# RSS (VmRSS) of the console is read at 1 min after its start and at the
# end; the console keeps running SOAK seconds after its CPU window so growth
# after the first minute shows.
#   bench/monitor_cpu.sh [--separate-input] [SECONDS=60] [SOAK=60]
# By default the console records the monitor of the sink it plays into, as
# in the tests, so its own tone output (an 80 ms buffer) sets how often the
# server delivers recorded sound: every 20 ms. With --separate-input the tone
# goes into a second null sink whose monitor is the recording source, as a
# separate sound card input would be, delivering at the console's own
# 46 ms block size.
# Programs from $ZANT_BUILD (default build/): zant, bench/minimal_scope,
# tests/tonegen.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

SEPARATE=
if [ "${1:-}" = --separate-input ]; then SEPARATE=1; shift; fi
SECS=${1:-60}
SOAK=${2:-60}
WARM=5
BUILD=${ZANT_BUILD:-$ZANT_ROOT/build}
ZANT=$BUILD/zant
BASE=$BUILD/bench/minimal_scope
TONEGEN=$BUILD/tests/tonegen
for p in "$ZANT" "$BASE" "$TONEGEN"; do
  [ -x "$p" ] || { echo "missing $p (build the targets zant, minimal_scope and tonegen)" >&2; exit 1; }
done
TMP=$(mktemp -d /tmp/zant-monitor-cpu.XXXXXX)

PLAY_PID= APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$PLAY_PID" ] && kill "$PLAY_PID" 2>/dev/null
  zant_xvfb_stop || true
  zant_pulse_stop || true
  rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# Per cent of one core for nanoseconds of CPU time over $2 seconds (default SECS).
pct() { zant_cpu_share "$1" "${2:-$SECS}"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.2f", b - a}'; }
# CPU time of the sound server and of the X server, "pulse x".
servers_ns() { echo "$(zant_cpu_ns "$ZANT_PULSE_PID") $(zant_cpu_ns "$ZANT_XVFB_PID")"; }
# Difference of two "pulse x" pairs, and the sum of a pair.
minus() { echo $(( $1 - $3 )) $(( $2 - $4 )); }
sum() { echo $(( $1 + $2 )); }

# CPU time of every thread of $1, "tid comm nanoseconds" per line.
thread_ns() {
  local t
  for t in /proc/"$1"/task/*; do
    local name; name=$(tr ' ' '_' <"$t/comm")
    [ "${t##*/}" = "$1" ] && name="$name(main)"
    echo "${t##*/} $name $(zant_cpu_ns "$1/task/${t##*/}")"
  done
}

# Runs one program for WARM + SECS (+ extra) seconds and measures it.
# Sets APP_NS, SRV_NS, APP_SECS (the window's measured length),
# RSS_1MIN, RSS_END, RSS_MAX; writes the
# per-thread table to $TMP/$name.threads.
measure() {
  local name=$1 extra=$2 cmd=$3 t=0 a0 s0 w0
  local total=$((WARM + SECS + extra))
  QT_QPA_PLATFORM=xcb "$cmd" >"$TMP/$name.out" 2>&1 &
  APP_PID=$!
  RSS_1MIN=- RSS_MAX=0
  while [ $t -lt $total ]; do
    sleep 1
    t=$((t + 1))
    kill -0 "$APP_PID" 2>/dev/null || { cat "$TMP/$name.out" >&2; echo "$name ended early" >&2; exit 1; }
    if [ $t -eq $WARM ]; then
      w0=$(now); a0=$(zant_cpu_ns "$APP_PID"); s0=$(servers_ns); thread_ns $APP_PID >"$TMP/$name.t0"
    fi
    if [ $t -eq $((WARM + SECS)) ]; then
      APP_NS=$(( $(zant_cpu_ns "$APP_PID") - a0 )); SRV_NS=$(minus $(servers_ns) $s0); APP_SECS=$(since "$w0")
      thread_ns $APP_PID >"$TMP/$name.t1"
    fi
    local r; r=$(rss_kib $APP_PID)
    [ "$r" -gt "$RSS_MAX" ] && RSS_MAX=$r
    [ $t -eq 60 ] && RSS_1MIN=$r
  done
  RSS_END=$(rss_kib $APP_PID)
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=
  # Busiest threads over the CPU window.
  join <(sort "$TMP/$name.t0") <(sort "$TMP/$name.t1") |
    awk '{printf "%.1f %s\n", ($5 - $3) / 1e6, $2}' | sort -rn | head -6 >"$TMP/$name.threads"
}

zant_pulse_start
zant_xvfb_start
SINK=zant_sink
if [ -n "$SEPARATE" ]; then
  SINK=zant_in
  pactl load-module module-null-sink sink_name=$SINK rate=22050 channels=1 format=s16le norewinds=1 >/dev/null
  pactl set-default-source $SINK.monitor
fi
# A long player buffer, so the player does not set the sink's pace.
"$TONEGEN" 1000 100000 16000 |
  pacat --device=$SINK --raw --format=s16le --rate=22050 --channels=1 --latency-msec=200 &
PLAY_PID=$!

echo "monitor_cpu: ${SECS} s per phase after ${WARM} s of start-up, console soak ${SOAK} s," \
  "recording $(pactl get-default-source), tone into $SINK" >&2
# 1. Idle: the tone alone, what the servers use without any window.
sleep $WARM
w0=$(now); s0=$(servers_ns); sleep "$SECS"; IDLE_SRV=$(minus $(servers_ns) $s0); IDLE_SECS=$(since "$w0")
# 2. The console.
measure zant "$SOAK" "$ZANT"
Z_APP=$APP_NS Z_SRV=$SRV_NS Z_SECS=$APP_SECS Z_RSS1=$RSS_1MIN Z_RSSE=$RSS_END Z_RSSM=$RSS_MAX
# 3. The yardstick.
measure base 0 "$BASE"
B_APP=$APP_NS B_SRV=$SRV_NS B_SECS=$APP_SECS B_RSSE=$RSS_END

# Shares in per cent of one core; the servers' extra is their share during a
# program's window less their share in the idle phase.
z=$(pct "$Z_APP" "$Z_SECS"); b=$(pct "$B_APP" "$B_SECS")
read -r is iX <<<"$IDLE_SRV"; read -r zs_t zX_t <<<"$Z_SRV"; read -r bs_t bX_t <<<"$B_SRV"
extra() { awk -v a="$(pct "$1" "$2")" -v b="$(pct "$3" "$IDLE_SECS")" 'BEGIN {printf "%.2f", a - b}'; }
zs=$(extra "$zs_t" "$Z_SECS" "$is"); zX=$(extra "$zX_t" "$Z_SECS" "$iX")
bs=$(extra "$bs_t" "$B_SECS" "$is"); bX=$(extra "$bX_t" "$B_SECS" "$iX")
add() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a + b}'; }
zx=$(add "$zs" "$zX"); bx=$(add "$bs" "$bX")
ratio=$(awk -v a="$z" -v b="$b" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')
mib() { [ "$1" = - ] && echo - || awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN {print (v <= lim) ? "ok" : "OVER"}'; }
growth=-
[ "$Z_RSS1" != - ] && growth=$(awk -v a="$Z_RSS1" -v e="$Z_RSSE" 'BEGIN {printf "%.2f", (e - a) / 1024}')

printf '\n%-34s %10s %10s\n' "" "console" "baseline"
printf '%-34s %10s %10s\n' "CPU, % of one core" "$z" "$b"
printf '%-34s %10s %10s\n' "sound server extra, %" "$zs" "$bs"
printf '%-34s %10s %10s\n' "X server extra, %" "$zX" "$bX"
printf '%-34s %10s %10s\n' "sound + X server extra, %" "$zx" "$bx"
printf '%-34s %10s %10s\n' "total caused, %" "$(add "$z" "$zx")" "$(add "$b" "$bx")"
printf '%-34s %10s %10s\n' "RSS at 1 min, MiB" "$(mib "$Z_RSS1")" "-"
printf '%-34s %10s %10s\n' "RSS at end, MiB" "$(mib "$Z_RSSE")" "$(mib "$B_RSSE")"
printf '%-34s %10s\n' "RSS max, MiB" "$(mib "$Z_RSSM")"
printf '%-34s %10s\n' "RSS growth after 1 min, MiB" "$growth"
printf '%-34s %10s\n' "console / baseline CPU" "$ratio"
printf '%-34s %10s %10s\n' "CPU window measured, s" "$Z_SECS" "$B_SECS"
printf '%-34s %10s\n' "servers idle (tone only), %" "$(pct "$(sum $IDLE_SRV)" "$IDLE_SECS")"
echo
echo "targets: console <= 1.5 %: $(verdict "$z" 1.5); console + servers <= 2.5 %: $(verdict "$(add "$z" "$zx")" 2.5); RSS <= 40 MiB: $(verdict "$(mib "$Z_RSSM")" 40)$([ "$growth" != - ] && echo "; growth <= 1 MiB: $(verdict "$growth" 1)")"
echo
echo "console threads over the CPU window (ms, name):"
sed 's/^/  /' "$TMP/zant.threads"
echo "baseline threads:"
sed 's/^/  /' "$TMP/base.threads"
