# Recordings over SCPI (MMEMory:RECord) with lxi-tools against the real
# console: names that lead out of the recording folder or say no format,
# a file that exists (refused, untouched, at start-up as over SCPI), a
# start while one runs, the state, the file and the length as queried.
source "$(dirname "$0")/recording_lib.bash"
mkdir "$E2E_TMP/dir"
printf 'keep me' >"$E2E_TMP/dir/exists.wav"
cp "$E2E_TMP/dir/exists.wav" "$E2E_TMP/exists.orig"

# At start-up: exit code 2 and a line naming the file, as a wrong option.
for case in "exists|--record $E2E_TMP/dir/exists.wav|$E2E_TMP/dir/exists.wav: the file exists" \
            "format|--record $E2E_TMP/x.mp3|want a file name ending in .flac or .wav" \
            "folder|--record-dir $E2E_TMP/none|--record-dir $E2E_TMP/none: not a folder"; do
  IFS='|' read -r name args want <<<"$case"
  rc=0
  # shellcheck disable=SC2086
  "$ZANT" $args -platform offscreen >"$E2E_TMP/o" 2>"$E2E_TMP/e" || rc=$?
  [ "$rc" = 2 ] || fail "$name: exit code $rc, want 2"
  grep -qF -- "$want" "$E2E_TMP/e" || { cat "$E2E_TMP/e" >&2; fail "$name: no line '$want'"; }
done
cmp -s "$E2E_TMP/dir/exists.wav" "$E2E_TMP/exists.orig" || fail "--record changed a file that exists"

e2e_start_zant --scpi=127.0.0.1:"$PORT" --record-dir "$E2E_TMP/dir"
expect_reply "MMEM:REC?;:MMEM:REC:FILE?;:MMEM:REC:LENG?" '0
""
0.000'
# Refusals: the code, then the name in the error's text.
for case in '"../up.wav"|-257' '"sub/x.wav"|-257' '""|-257' '"a.mp3"|-257' '"exists.wav"|-257' \
            "\"tab$(printf '\t')x.wav\"|-257" 'noquote|-104'; do
  IFS='|' read -r name code <<<"$case"
  got=$(lxi_scpi "*CLS;MMEM:REC:STAR $name;:SYST:ERR?") || fail "lxi failed on $name"
  [[ "$got" == "$code,"* ]] || fail "MMEM:REC:STAR $name gave '$got', want $code"
  expect_reply "MMEM:REC?" 0
done
cmp -s "$E2E_TMP/dir/exists.wav" "$E2E_TMP/exists.orig" || fail "MMEM:REC:STAR changed a file that exists"
[ "$(ls "$E2E_TMP/dir")" = exists.wav ] || fail "refused names left files: $(ls "$E2E_TMP/dir")"
[ -e "$E2E_TMP/up.wav" ] && fail "a name with .. wrote outside the folder"

expect_reply "MMEM:REC:STAR 'take ''1''.flac';:MMEM:REC?;:MMEM:REC:FILE?" "1
\"take '1'.flac\""
wait_recorded 0.5 10
got=$(lxi_scpi "*CLS;MMEM:REC:STAR \"other.wav\";:SYST:ERR?")
[[ "$got" == -221,* ]] || fail "a second start gave '$got', want -221"
expect_reply "MMEMORY:RECORD:STOP;STATE?;FILE?" '0
""'
[ -s "$E2E_TMP/dir/take '1'.flac" ] || fail "no file take '1'.flac"
[ -e "$E2E_TMP/dir/other.wav" ] && fail "the refused second start made a file"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
