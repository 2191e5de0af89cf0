# Shared steps of the end-to-end tests: the real console under the X server
# of scripts/test (DISPLAY) with the private sound server (PULSE_SERVER).
# shellcheck shell=bash
set -euo pipefail
ZANT=$1
TOOLS=$2
E2E_TMP=$(mktemp -d /tmp/zant-e2e.XXXXXX)
export QT_QPA_PLATFORM=xcb
ZANT_PID=
REC_PID=

e2e_cleanup() {
  [ -n "$REC_PID" ] && kill "$REC_PID" 2>/dev/null || true
  [ -n "$ZANT_PID" ] && kill -9 "$ZANT_PID" 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# lxi-tools' "lxi scpi" against the console's port $PORT (one connection a
# command), and a command whose reply must be the one given.
lxi_scpi() { lxi scpi --address 127.0.0.1 --port "$PORT" --raw --timeout 10 "$1"; }
expect_reply() {  # command, wanted reply
  local got
  got=$(lxi_scpi "$1") || fail "lxi scpi '$1' failed"
  [ "$got" = "$2" ] || fail "'$1' gave '$got', want '$2'"
}

# Finds a shown window by its exact title; waits up to $2 seconds.
e2e_window() {
  local title=$1 secs=${2:-10} i id
  for i in $(seq $((secs * 20))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Starts the console (with the arguments given) and waits for its window;
# sets ZANT_PID and ZANT_WIN.
e2e_start_zant() {
  "$ZANT" "$@" >"$E2E_TMP/zant.out" 2>"$E2E_TMP/zant.err" &
  ZANT_PID=$!
  ZANT_WIN=$(e2e_window "ЗАНТ" 15) || { cat "$E2E_TMP/zant.err" >&2; fail "console window did not appear"; }
}

# Records the default source (the null sink's monitor) to $E2E_TMP/rec.raw.
e2e_record_start() {
  parec --raw --format=s16le --rate=22050 --channels=1 --latency-msec=20 >"$E2E_TMP/rec.raw" &
  REC_PID=$!
  sleep 0.3
}
e2e_record_stop() { kill "$REC_PID"; wait "$REC_PID" 2>/dev/null || true; REC_PID=; }

# Clicks at a point of the console's client area (its top-left is at
# (535, 202) on a desktop without window decorations).
e2e_click() {
  local geo x y
  geo=$(xdotool getwindowgeometry --shell "$ZANT_WIN")
  x=$(echo "$geo" | sed -n 's/^X=//p'); y=$(echo "$geo" | sed -n 's/^Y=//p')
  # No --sync: it waits for pointer motion, which never comes when the
  # pointer already is at the target (a second click on the same button).
  xdotool mousemove $((x + $1)) $((y + $2)) sleep 0.05 click 1
}

# Closes a window politely and checks the exit code of the console.
e2e_close_expect() {
  local win=$1 want=$2 i
  "$TOOLS/xclose" "$win"
  for i in $(seq 40); do
    kill -0 "$ZANT_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$ZANT_PID" 2>/dev/null && fail "console still running 2 s after the close"
  local rc=0
  wait "$ZANT_PID" || rc=$?
  ZANT_PID=
  [ "$rc" = "$want" ] || { cat "$E2E_TMP/zant.err" >&2; fail "exit code $rc, want $want"; }
}

# A TCP port of the loopback address that nobody listens on now.
e2e_free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Bytes recorded so far, and a wait until $1 more bytes than $2 are there.
e2e_record_size() { stat -c %s "$E2E_TMP/rec.raw"; }
e2e_record_wait() {
  local want=$(($2 + $1)) i
  for i in $(seq 100); do
    [ "$(e2e_record_size)" -ge "$want" ] && return 0
    sleep 0.05
  done
  fail "the recording did not grow by $1 bytes"
}
