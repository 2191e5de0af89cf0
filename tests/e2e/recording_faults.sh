# What a recording leaves when things go wrong. Killed with SIGKILL: the
# file reads to within a second of what the console had recorded (WAV and
# FLAC). A file system that fills up (a 64 KiB tmpfs; where mounting is not
# allowed, a 64 KiB file size limit, which the console meets as a failed
# write too): one line on standard error, the recording stops, the console
# goes on, and a connected SCPI client finds the failure in the error queue.
source "$(dirname "$0")/recording_lib.bash"

for kind in wav flac; do
  e2e_start_zant --record "$E2E_TMP/killed.$kind" --scpi=127.0.0.1:"$PORT"
  wait_recorded 2 10
  recorded=$(lxi_scpi "MMEM:REC:LENG?")
  kill -9 "$ZANT_PID"
  wait "$ZANT_PID" 2>/dev/null || true
  ZANT_PID=
  read -r samples fault <<<"$("$TOOLS/soundlength" "$E2E_TMP/killed.$kind")" || fail "killed.$kind reads nothing"
  echo "$kind: $recorded s recorded at the kill, $samples samples read${fault:+ ($fault)}"
  /usr/bin/python3 -c "import sys; sys.exit(not ($samples / 22050 >= $recorded - 1.0))" ||
    fail "killed.$kind reads $samples samples, more than a second short of $recorded s"
done

mkdir "$E2E_TMP/full"
if mount -t tmpfs -o size=64k zant-full "$E2E_TMP/full" 2>/dev/null; then
  trap 'umount "$E2E_TMP/full" 2>/dev/null || true; e2e_cleanup' EXIT
  echo "a 64 KiB tmpfs"
  e2e_start_zant --scpi=127.0.0.1:"$PORT" --record-dir "$E2E_TMP/full"
else
  echo "no mount allowed: a 64 KiB file size limit"
  ulimit -S -f 128
  e2e_start_zant --scpi=127.0.0.1:"$PORT" --record-dir "$E2E_TMP/full"
  ulimit -S -f unlimited
fi
expect_reply "MMEM:REC:STAR \"full.wav\";:MMEM:REC?" 1
wait_stderr "recording into .*full.wav stopped" 1 15
expect_reply "MMEM:REC?" 0
# The connected client finds why in the error queue: a mass storage error
# naming the file, once.
err=$(lxi_scpi "SYST:ERR?")
echo "error queue: $err"
[[ "$err" == "-250,\"Mass storage error;recording stopped, $E2E_TMP/full/full.wav: "* ]] ||
  fail "SYST:ERR? gave '$err', want -250 naming full.wav"
expect_reply "SYST:ERR?" '0,"No error"'
expect_reply "CHAN 4;*OPC?" 1
[ "$(grep -c 'recording' "$E2E_TMP/zant.err")" = 1 ] || { cat "$E2E_TMP/zant.err" >&2; fail "more than one line"; }
grep 'recording' "$E2E_TMP/zant.err"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
