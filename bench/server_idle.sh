#!/usr/bin/env bash
# What an idle console costs the sound server. A private server with two null
# sinks, zant_sink (the console's output) and zant_in (a separate input), and
# a player feeding a steady tone with its default buffer, as a desktop's other
# programs do. In rounds, each phase in turn, the server's CPU over a window:
#   player      the player alone
#   recorder    the player and a plain recorder (parec, 46 ms) on the monitor
#   console     the player and the console, left idle
# in two set-ups: loopback (the player plays into zant_sink; the console and
# the recorder record its monitor, the console plays into it too, as in the
# tests) and separate (the player plays into zant_in, whose monitor the
# console and the recorder record; the console plays into zant_sink). Two
# last phases run the minimal Qt scope window in each set-up, the yardstick
# of the console's own CPU, and beside it the same window drawing what it
# records (bench/recording_scope: the least a program showing the input
# must do, 1024-sample fragments as the console's capture). CPU time comes
# from zant_cpu_ns.
#   bench/server_idle.sh [--server=pipewire] [ROUNDS=5] [WINDOW=15]
# Programs from $ZANT_BUILD (default build/): zant, bench/minimal_scope,
# bench/recording_scope, tests/tonegen. With ZANT_BEFORE=<another zant> (an
# earlier build, say), two more phases run that one in each set-up, in the
# same rounds.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

server=pulseaudio
if [ "${1:-}" = --server=pipewire ]; then server=pipewire; shift; fi
ROUNDS=${1:-5}
WINDOW=${2:-15}
WARM=3
BUILD=${ZANT_BUILD:-$ZANT_ROOT/build}
ZANT=$BUILD/zant BASE=$BUILD/bench/minimal_scope REC=$BUILD/bench/recording_scope TONEGEN=$BUILD/tests/tonegen
for p in "$ZANT" "$BASE" "$REC" "$TONEGEN"; do
  [ -x "$p" ] || { echo "missing $p (build the targets zant, minimal_scope, recording_scope and tonegen)" >&2; exit 1; }
done
TMP=$(mktemp -d /tmp/zant-server-idle.XXXXXX)
export XDG_RUNTIME_DIR=$TMP QT_QPA_PLATFORM=xcb

pids=()
stop_phase() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_phase
  zant_xvfb_stop || true
  zant_pulse_stop || true
  zant_pipewire_stop || true
  rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

if [ "$server" = pipewire ]; then
  zant_install "${ZANT_PIPEWIRE_PACKAGES[@]}"
  zant_pipewire_start
  # The daemon, its pulse server and its session manager.
  server_pids() {
    local p
    for p in $ZANT_PIPEWIRE_PIDS; do
      case $(cat "/proc/$p/comm" 2>/dev/null) in pipewire | pipewire-pulse | wireplumber) echo "$p" ;; esac
    done
  }
else
  zant_pulse_start
  server_pids() { echo "$ZANT_PULSE_PID"; }
fi
pactl load-module module-null-sink sink_name=zant_in rate=22050 channels=1 format=s16le norewinds=1 >/dev/null
zant_xvfb_start

now() { date +%s.%N; }

player() {  # sink
  "$TONEGEN" 1000 100000 12000 | pacat --device="$1" --raw --format=s16le --rate=22050 --channels=1 &
  pids+=($!)
}
recorder() {  # source
  parec --device="$1" --raw --format=s16le --rate=22050 --channels=1 --latency-msec=46 >/dev/null &
  pids+=($!)
}
APP=
app() {  # source, program
  PULSE_SOURCE=$1 "$2" >"$TMP/app.out" 2>&1 &
  APP=$!
  pids+=("$APP")
}

# One phase: set up, warm up, measure the servers (and the program, if any).
# Appends "phase server% app%" to $TMP/results.
phase() {
  local name=$1 setup=$2 s0 a0 t0 secs
  APP=
  $setup
  sleep "$WARM"
  local servers; servers=$(server_pids | sort -u | tr '\n' ' ')
  # shellcheck disable=SC2086
  s0=$(zant_cpu_ns $servers); a0=0; [ -n "$APP" ] && a0=$(zant_cpu_ns "$APP")
  t0=$(now)
  sleep "$WINDOW"
  secs=$(awk -v a="$t0" -v b="$(now)" 'BEGIN {print b - a}')
  # shellcheck disable=SC2086
  local s1; s1=$(zant_cpu_ns $servers)
  local app=-
  [ -n "$APP" ] && app=$(zant_cpu_share $(( $(zant_cpu_ns "$APP") - a0 )) "$secs")
  echo "$name $(zant_cpu_share $((s1 - s0)) "$secs") $app" >>"$TMP/results"
  stop_phase
}

loop_player() { player zant_sink; }
loop_recorder() { player zant_sink; recorder zant_sink.monitor; }
loop_console() { player zant_sink; app zant_sink.monitor "$ZANT"; }
sep_player() { player zant_in; }
sep_recorder() { player zant_in; recorder zant_in.monitor; }
sep_console() { player zant_in; app zant_in.monitor "$ZANT"; }
loop_before() { player zant_sink; app zant_sink.monitor "$ZANT_BEFORE"; }
sep_before() { player zant_in; app zant_in.monitor "$ZANT_BEFORE"; }
scope_window() { player zant_sink; app zant_sink.monitor "$BASE"; }
sep_scope() { player zant_in; app zant_in.monitor "$BASE"; }
loop_recscope() { player zant_sink; app zant_sink.monitor "$REC"; }
sep_recscope() { player zant_in; app zant_in.monitor "$REC"; }

phases=10; [ -n "${ZANT_BEFORE:-}" ] && phases=12
echo "server_idle: $server, $ROUNDS rounds of $phases phases, ${WINDOW} s windows after ${WARM} s" >&2
for r in $(seq "$ROUNDS"); do
  phase loop-player loop_player
  phase loop-recorder loop_recorder
  phase loop-console loop_console
  phase sep-player sep_player
  phase sep-recorder sep_recorder
  phase sep-console sep_console
  if [ -n "${ZANT_BEFORE:-}" ]; then
    phase loop-before loop_before
    phase sep-before sep_before
  fi
  phase scope-window scope_window
  phase sep-scope sep_scope
  phase loop-recscope loop_recscope
  phase sep-recscope sep_recscope
  echo "server_idle: round $r done" >&2
done

# The median, or "-" when there is none.
median() {
  local m
  m=$(zant_median)
  echo "${m:--}"
}
col() { awk -v p="$1" -v c="$2" '$1 == p {print $c}' "$TMP/results" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN {print (v != "-" && v <= lim) ? "ok" : "OVER"}'; }

printf '\n%-16s %12s %12s   %s\n' "phase" "server, %" "program, %" "windows (server %)"
for p in loop-player loop-recorder loop-console sep-player sep-recorder sep-console loop-before sep-before scope-window sep-scope loop-recscope sep-recscope; do
  [ "$(col "$p" 2)" = - ] && continue
  printf '%-16s %12s %12s   %s\n' "$p" "$(col "$p" 2)" "$(col "$p" 3)" \
    "$(awk -v p="$p" '$1 == p {printf "%s ", $2}' "$TMP/results")"
done
lr=$(ratio "$(col loop-console 2)" "$(col loop-recorder 2)")
sr=$(ratio "$(col sep-console 2)" "$(col sep-recorder 2)")
cr=$(ratio "$(col sep-console 3)" "$(col sep-scope 3)")
cl=$(ratio "$(col loop-console 3)" "$(col scope-window 3)")
echo
echo "server with the idle console / with a plain recorder, loopback: $lr ($(verdict "$lr" 2) for <= 2)"
echo "server with the idle console / with a plain recorder, separate input: $sr ($(verdict "$sr" 2) for <= 2)"
echo "console's own CPU / minimal scope window, same set-up: separate input $cr, loopback $cl ($(verdict "$cr" 1), $(verdict "$cl" 1) for <= 1.0)"
echo "console's own CPU / recording scope window, same set-up: separate input" \
  "$(ratio "$(col sep-console 3)" "$(col sep-recscope 3)"), loopback $(ratio "$(col loop-console 3)" "$(col loop-recscope 3)")"
if [ -n "${ZANT_BEFORE:-}" ]; then
  echo "the earlier build, same rounds: server / plain recorder, loopback" \
    "$(ratio "$(col loop-before 2)" "$(col loop-recorder 2)"), separate input" \
    "$(ratio "$(col sep-before 2)" "$(col sep-recorder 2)"); own CPU / minimal scope window: separate input" \
    "$(ratio "$(col sep-before 3)" "$(col sep-scope 3)"), loopback $(ratio "$(col loop-before 3)" "$(col scope-window 3)")"
fi
# The machine's speed drifts between rounds by more than the differences
# sought; the ratio of two phases of one round, a few seconds apart, drifts
# less. The median of those ratios over the rounds, column c of phases a / b:
round_ratio() {
  awk -v a="$1" -v b="$2" -v c="$3" '$1 == a {x[++na] = $c} $1 == b {y[++nb] = $c}
    END {for (i = 1; i <= na && i <= nb; i++) if (y[i] > 0) print x[i] / y[i]}' "$TMP/results" |
    median | awk '{if ($1 == "-") print "-"; else printf "%.2f", $1}'
}
echo "medians of the rounds' own ratios: server / plain recorder, loopback $(round_ratio loop-console loop-recorder 2)," \
  "separate input $(round_ratio sep-console sep-recorder 2); own CPU / minimal scope window, loopback" \
  "$(round_ratio loop-console scope-window 3), separate input $(round_ratio sep-console sep-scope 3);" \
  "own CPU / recording scope window, loopback $(round_ratio loop-console loop-recscope 3)," \
  "separate input $(round_ratio sep-console sep-recscope 3)"
