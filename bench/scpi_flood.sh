#!/usr/bin/env bash
# How long one SCPI client keeps the others waiting while it sends without
# pause: the console under Xvfb with a private sound server and --scpi; one
# client sends lines of mode changes again and again ("MODE 1;" x 8000, a
# 56 KB line, or "MODE 1;MODE 0;" x 3000), each a few seconds of clicks;
# another, once the first line is sent, asks *IDN? again and again for
# SECONDS (at least 3 times), 50 ms apart, and times each answer from its
# send to its line feed. Each line ends in *OPC?, whose answers time the
# flood's own lines. Medians and longest waits for the console of
# $ZANT_BUILD (default build/) and, when ZANT_BASELINE names another zant
# (an older build), for that one in alternating rounds of the same run,
# with the ratios.
#   bench/scpi_flood.sh [SECONDS=20] [ROUNDS=3]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

SECONDS_MAX=${1:-20}
ROUNDS=${2:-3}
BUILD=${ZANT_BUILD:-$ZANT_ROOT/build}
ZANT=$BUILD/zant
BASELINE=${ZANT_BASELINE:-}
[ -x "$ZANT" ] || { echo "missing $ZANT" >&2; exit 1; }
[ -z "$BASELINE" ] || [ -x "$BASELINE" ] || { echo "missing $BASELINE" >&2; exit 1; }

APP_PID=
OUT=$(mktemp -d /tmp/zant-flood.XXXXXX)
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  zant_xvfb_stop || true
  zant_pulse_stop || true
  rm -rf "$OUT"
}
trap cleanup EXIT INT TERM

# The waits of one round in milliseconds, one a line, in $OUT/<name>, and
# the milliseconds a flood line took (their mean) in $OUT/<name>.lines; a
# failed round leaves the files empty.
measure() {  # program line-kind name
  local port
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  QT_QPA_PLATFORM=xcb "$1" --scpi=127.0.0.1:"$port" >/dev/null 2>&1 &
  APP_PID=$!
  /usr/bin/python3 - "$port" "$2" "$SECONDS_MAX" "$OUT/$3.lines" >"$OUT/$3" <<'PY' || true
import socket, sys, threading, time
port, kind, budget, lines_file = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), sys.argv[4]
deadline = time.monotonic() + 20
while True:
    try:
        probe = socket.create_connection(("127.0.0.1", port), timeout=60)
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit("no console")
        time.sleep(0.1)
probe.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
line = (b"MODE 1;" * 8000 if kind == "mode1" else b"MODE 1;MODE 0;" * 3000) + b"*OPC?\n"
flooder = socket.create_connection(("127.0.0.1", port), timeout=600)
stop = threading.Event()
sent = threading.Event()
ends = []
def flood():
    while not stop.is_set():
        try:
            flooder.sendall(line)
            sent.set()
        except OSError:
            return
def count():
    data = b""
    while not stop.is_set():
        try:
            chunk = flooder.recv(4096)
        except OSError:
            return
        if not chunk:
            return
        ends.extend(time.monotonic() for _ in range(chunk.count(b"\n")))
threading.Thread(target=flood, daemon=True).start()
threading.Thread(target=count, daemon=True).start()
def ask():
    t0 = time.monotonic()
    probe.sendall(b"*IDN?\n")
    data = b""
    while not data.endswith(b"\n"):
        chunk = probe.recv(4096)
        if not chunk:
            sys.exit("closed")
        data += chunk
    return 1e3 * (time.monotonic() - t0)
sent.wait(60)
start = time.monotonic()
n = 0
while n < 3 or time.monotonic() - start < budget:
    print(f"{ask():.3f}", flush=True)
    n += 1
    time.sleep(0.05)
stop.set()
# Lines answered in bursts (several in one read) time as their mean.
with open(lines_file, "w") as f:
    if len(ends) >= 2:
        print(f"{1e3 * (ends[-1] - ends[0]) / (len(ends) - 1):.3f}", file=f)
PY
  kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null || true; APP_PID=
}
median() { zant_median; }
largest() { sort -g | tail -1; }
ninetieth() { sort -g | awk '{v[NR] = $1} END {if (NR) print v[int(0.9 * (NR - 1)) + 1]}'; }
figure() {  # file-glob statistic
  local v
  # shellcheck disable=SC2086  # the glob
  v=$(cat $1 2>/dev/null | $2)
  [ -n "$v" ] && echo "$v ms" || echo FAILED
}
ratio() { awk -v a="${1% ms}" -v b="${2% ms}" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "%.1fx", a / b; else print "FAILED"}'; }

zant_pulse_start
zant_xvfb_start
echo "scpi_flood: $ROUNDS rounds of $SECONDS_MAX s each way, *IDN? probes 50 ms apart" >&2
for r in $(seq "$ROUNDS"); do
  for kind in mode1 mode10; do
    [ -n "$BASELINE" ] && measure "$BASELINE" "$kind" "base-$kind-$r"
    measure "$ZANT" "$kind" "new-$kind-$r"
    echo "round $r, $kind: this build $(median <"$OUT/new-$kind-$r" || true) ms median" \
      "${BASELINE:+, baseline $(median <"$OUT/base-$kind-$r" || true) ms median}" >&2
  done
done
for kind in mode1 mode10; do
  what=$([ "$kind" = mode1 ] && echo '"MODE 1;" x 8000' || echo '"MODE 1;MODE 0;" x 3000')
  new_med=$(figure "$OUT/new-$kind-?" median) new_max=$(figure "$OUT/new-$kind-?" largest)
  new_p90=$(figure "$OUT/new-$kind-?" ninetieth) new_line=$(figure "$OUT/new-$kind-?.lines" median)
  echo "lines of $what: another client's *IDN? waited median $new_med, 90th percentile $new_p90," \
    "longest $new_max; a line ran $new_line (median of the rounds)"
  if [ -n "$BASELINE" ]; then
    base_med=$(figure "$OUT/base-$kind-?" median) base_max=$(figure "$OUT/base-$kind-?" largest)
    base_p90=$(figure "$OUT/base-$kind-?" ninetieth) base_line=$(figure "$OUT/base-$kind-?.lines" median)
    echo "  baseline ($BASELINE): waited median $base_med, 90th percentile $base_p90, longest $base_max;" \
      "a line ran $base_line"
    echo "  baseline over this build: wait median $(ratio "$base_med" "$new_med"), longest" \
      "$(ratio "$base_max" "$new_max"); line time $(ratio "$base_line" "$new_line")"
  fi
done
