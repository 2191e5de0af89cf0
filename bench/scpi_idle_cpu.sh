#!/usr/bin/env bash
# What the SCPI server costs while nothing happens: the console under Xvfb
# with a private sound server, idle, without --scpi and with --scpi and one
# client connected (it asked *IDN? once and keeps the connection open),
# in alternating rounds of the same length. CPU time (zant_cpu_ns) over
# SECONDS after WARM seconds of start-up.
#   bench/scpi_idle_cpu.sh [SECONDS=30] [ROUNDS=3]
# Programs from $ZANT_BUILD (default build/).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

SECS=${1:-30}
ROUNDS=${2:-3}
WARM=5
BUILD=${ZANT_BUILD:-$ZANT_ROOT/build}
ZANT=$BUILD/zant
[ -x "$ZANT" ] || { echo "missing $ZANT" >&2; exit 1; }

APP_PID= CLIENT_PID=
cleanup() {
  [ -n "$CLIENT_PID" ] && kill "$CLIENT_PID" 2>/dev/null
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  zant_xvfb_stop || true
  zant_pulse_stop || true
}
trap cleanup EXIT INT TERM

# Per cent of one core used by the console over SECS; with "scpi", the
# server listens and one client stays connected.
measure() {
  local args=() port
  if [ "$1" = scpi ]; then
    port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    args=(--scpi=127.0.0.1:"$port")
  fi
  QT_QPA_PLATFORM=xcb "$ZANT" "${args[@]}" >/dev/null 2>&1 &
  APP_PID=$!
  sleep 1
  if [ "$1" = scpi ]; then
    /usr/bin/python3 -c '
import socket, sys, time
for i in range(100):
    try:
        s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
        break
    except OSError:
        time.sleep(0.1)
s.sendall(b"*IDN?\n")
assert s.recv(100).startswith(b"ZANT,")
time.sleep(1e6)' "$port" &
    CLIENT_PID=$!
  fi
  sleep $((WARM - 1))
  kill -0 "$APP_PID" 2>/dev/null || { echo "console ended early" >&2; exit 1; }
  local t0 t1
  t0=$(zant_cpu_ns "$APP_PID"); sleep "$SECS"; t1=$(zant_cpu_ns "$APP_PID")
  [ -n "$CLIENT_PID" ] && { kill "$CLIENT_PID"; wait "$CLIENT_PID" 2>/dev/null || true; CLIENT_PID=; }
  kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true; APP_PID=
  zant_cpu_share $((t1 - t0)) "$SECS"
}

zant_pulse_start
zant_xvfb_start
echo "scpi_idle_cpu: $ROUNDS rounds of $SECS s each way after $WARM s of start-up" >&2
plain=() remote=()
for r in $(seq "$ROUNDS"); do
  plain+=("$(measure plain)")
  remote+=("$(measure scpi)")
  echo "round $r: without ${plain[-1]} %, with --scpi and a client ${remote[-1]} %" >&2
done
p=$(printf '%s\n' "${plain[@]}" | zant_median)
s=$(printf '%s\n' "${remote[@]}" | zant_median)
if [ -z "$p" ] || [ -z "$s" ]; then
  echo "idle console CPU: FAILED"
  exit 1
fi
echo "idle console CPU, median: without $p % of one core, with --scpi and one client $s %"
echo "with less without: $(awk -v a="$s" -v b="$p" 'BEGIN {printf "%.3f", a - b}') % of one core"
