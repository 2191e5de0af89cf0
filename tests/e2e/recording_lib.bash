# Shared steps of the recording tests: lxi as the SCPI client, the printed
# records, zant-decode beside the console.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
DECODE=$(dirname "$ZANT")/zant-decode
PORT=$(e2e_free_port)
# Waits up to $2 seconds until the console has printed $1 records.
wait_records() {
  local i
  for i in $(seq $(($2 * 20))); do
    [ "$(grep -c '^{' "$E2E_TMP/zant.out" || true)" -ge "$1" ] && return 0
    sleep 0.05
  done
  cat "$E2E_TMP/zant.out" "$E2E_TMP/zant.err" >&2
  fail "$1 records not printed within $2 s"
}
# Waits up to $3 seconds until standard error has a line matching $1 ($2 times).
wait_stderr() {
  local i
  for i in $(seq $(($3 * 20))); do
    [ "$(grep -c -- "$1" "$E2E_TMP/zant.err" || true)" -ge "$2" ] && return 0
    sleep 0.05
  done
  cat "$E2E_TMP/zant.err" >&2
  fail "standard error has no line '$1' within $3 s"
}
# Waits up to $2 seconds until the running recording holds $1 seconds.
wait_recorded() {
  local i
  for i in $(seq $(($2 * 10))); do
    /usr/bin/python3 -c "import sys; sys.exit(float('$(lxi_scpi 'MMEM:REC:LENG?')') < $1)" && return 0
    sleep 0.1
  done
  fail "the recording did not reach $1 s within $2 s"
}
