#!/usr/bin/env bash
# Click to sound after the console has been idle, the tone buffering as it
# was against the console's, in one run (bench/bench_console_idle), beside a
# private server with a player feeding a steady tone into the console's sink,
# as a desktop's other programs do.
#   bench/click_idle.sh [--server=pipewire|--rewinds] [--separate] [ROUNDS=10]
# --rewinds: PulseAudio with a null sink that rewinds what it has mixed
#   ahead, as a sound card does (the tests' sink does not);
# --separate: the console records another sink's monitor (zant_in, where the
#   player plays), not the monitor of the sink it plays into, so nothing but
#   its own stream and the player sets the cycles of its sink.
# Programs from $ZANT_BUILD (default build/): bench/bench_console_idle,
# tests/tonegen.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

server=pulseaudio separate=0 rewinds=0
while [ $# -gt 0 ]; do
  case $1 in
    --server=pipewire) server=pipewire ;;
    --rewinds) rewinds=1 ;;
    --separate) separate=1 ;;
    *) break ;;
  esac
  shift
done
ROUNDS=${1:-10}
BUILD=${ZANT_BUILD:-$ZANT_ROOT/build}
BENCH=$BUILD/bench/bench_console_idle TONEGEN=$BUILD/tests/tonegen
for p in "$BENCH" "$TONEGEN"; do
  [ -x "$p" ] || { echo "missing $p (build the targets bench_console_idle and tonegen)" >&2; exit 1; }
done

player=
cleanup() {
  [ -n "$player" ] && { kill "$player" 2>/dev/null; wait "$player" 2>/dev/null || true; }
  zant_pulse_stop || true
  zant_pipewire_stop || true
}
trap cleanup EXIT INT TERM
if [ "$server" = pipewire ]; then
  zant_install "${ZANT_PIPEWIRE_PACKAGES[@]}"
  zant_pipewire_start
else
  zant_pulse_start
fi
sink=zant_sink
if [ "$rewinds" = 1 ]; then
  pactl load-module module-null-sink sink_name=zant_rw rate=22050 channels=1 format=s16le norewinds=0 >/dev/null
  pactl set-default-sink zant_rw
  sink=zant_rw
fi
source=$sink.monitor playto=$sink
if [ "$separate" = 1 ]; then
  pactl load-module module-null-sink sink_name=zant_in rate=22050 channels=1 format=s16le norewinds=1 >/dev/null
  source=zant_in.monitor playto=zant_in
fi
"$TONEGEN" 1000 100000 12000 | pacat --device="$playto" --raw --format=s16le --rate=22050 --channels=1 &
player=$!
echo "click_idle: $server$([ "$rewinds" = 1 ] && echo ", rewinding sink"), console records $source, plays into $sink" >&2
PULSE_SINK=$sink PULSE_SOURCE=$source QT_QPA_PLATFORM=offscreen "$BENCH" "$ROUNDS"
