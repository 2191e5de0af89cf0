#!/usr/bin/env bash
# How long a first run waits: a fresh clone of a commit, then `scripts/run`
# (packages already installed), timed until the console's window is shown
# on a virtual display; then the script is stopped with SIGTERM. With
# several commits, rounds alternate between them so that the machine's
# drift falls on each alike.
#   bench/first_run.sh [--rounds=N] COMMIT...
# Prints one line a run ("COMMIT: S s to the window") and the median per
# commit.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

rounds=1
if [[ "${1:-}" == --rounds=* ]]; then rounds=${1#--rounds=}; shift; fi
[ $# -gt 0 ] || { echo "usage: bench/first_run.sh [--rounds=N] COMMIT..." >&2; exit 2; }

TMP=$(mktemp -d /tmp/zant-first-run.XXXXXX)
RUN_PID=
cleanup() {
  if [ -n "$RUN_PID" ]; then
    kill -TERM -- -"$RUN_PID" 2>/dev/null || true
    wait "$RUN_PID" 2>/dev/null || true
  fi
  zant_xvfb_stop || true
  rm -rf "$TMP"
}
trap cleanup EXIT INT TERM
zant_xvfb_start

declare -A times
for ((r = 0; r < rounds; r++)); do
  for commit in "$@"; do
    clone=$TMP/clone
    rm -rf "$clone"
    git clone -q "$ZANT_ROOT" "$clone"
    git -C "$clone" checkout -q "$commit"
    start=$(date +%s.%N)
    (cd "$clone" && exec setsid scripts/run) >"$TMP/run.log" 2>&1 &
    RUN_PID=$!
    shown=
    # A first build takes minutes: wait up to an hour.
    for ((i = 0; i < 36000; i++)); do
      if xdotool search --onlyvisible --name '^ЗАНТ$' >/dev/null 2>&1; then
        shown=$(date +%s.%N)
        break
      fi
      kill -0 "$RUN_PID" 2>/dev/null || break
      sleep 0.1
    done
    # The whole group: an older script did not pass the signal on.
    kill -TERM -- -"$RUN_PID" 2>/dev/null || true
    wait "$RUN_PID" 2>/dev/null || true
    RUN_PID=
    [ -n "$shown" ] || { cat "$TMP/run.log" >&2; echo "$commit: the window never showed" >&2; exit 1; }
    s=$(awk -v a="$start" -v b="$shown" 'BEGIN { printf "%.1f", b - a }')
    echo "$commit: $s s to the window"
    times[$commit]+="$s "
  done
done
for commit in "$@"; do
  # shellcheck disable=SC2086
  m=$(printf '%s\n' ${times[$commit]} | zant_median)
  echo "$commit: median ${m:-FAILED} s"
done
