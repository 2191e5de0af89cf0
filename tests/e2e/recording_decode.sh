# A recording of calls sent in loopback, read back by zant-decode: the same
# calls at the positions the live records give (within 1 ms). Once from
# start-up (--record, FLAC), once started and stopped over SCPI in the
# middle of a run (WAV in the recording folder), where a call before the
# start has no position and is not in the file.
source "$(dirname "$0")/recording_lib.bash"

# 1. --record from start-up to the end.
e2e_start_zant --record "$E2E_TMP/live.flac" --print-calls --scpi=127.0.0.1:"$PORT"
expect_reply "MMEM:REC?;:MMEM:REC:FILE?" "1
\"$E2E_TMP/live.flac\""
expect_reply "CHAN 5;*OPC?" 1
expect_reply "MODE 1;CHAN 27;*OPC?" 1
wait_records 2 10
e2e_close_expect "$ZANT_WIN" 0
"$DECODE" --json "$E2E_TMP/live.flac" >"$E2E_TMP/live.decoded" || fail "zant-decode could not read live.flac"
/usr/bin/python3 "$(dirname "$0")/recording_compare.py" "$E2E_TMP/zant.out" "$E2E_TMP/live.decoded" 2 ||
  fail "live.flac does not decode to the live records"

# 2. Started after a call, stopped after two more.
mkdir "$E2E_TMP/dir"
e2e_start_zant --print-calls --scpi=127.0.0.1:"$PORT" --record-dir "$E2E_TMP/dir"
expect_reply "CHAN 3;*OPC?" 1
wait_records 1 10
expect_reply "MMEM:REC:STAR \"mid.wav\";:MMEM:REC?" 1
expect_reply "CHAN 9;*OPC?" 1
expect_reply "CLE;*OPC?" 1
wait_records 3 10
expect_reply "MMEM:REC:STOP;:MMEM:REC?" 0
e2e_close_expect "$ZANT_WIN" 0
grep -q '"channel":3,.*recording_s' "$E2E_TMP/zant.out" && fail "a call before the recording has a position in it"
"$DECODE" --json "$E2E_TMP/dir/mid.wav" >"$E2E_TMP/mid.decoded" || fail "zant-decode could not read mid.wav"
/usr/bin/python3 "$(dirname "$0")/recording_compare.py" "$E2E_TMP/zant.out" "$E2E_TMP/mid.decoded" 2 ||
  fail "mid.wav does not decode to the live records"
echo "PASS"
