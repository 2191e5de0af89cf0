# zant-decode on files: the console's call in a plain and a 48 kHz stereo
# recording, both output forms, several files, and every kind of bad input
# (a message naming the file, exit 1 after the other files, no crash).
set -euo pipefail
DECODE=$1
TMP=$(mktemp -d /tmp/zant-decode-cli.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
/usr/bin/python3 "$(dirname "$0")/make_wavs.py" "$TMP"

out=$("$DECODE" --json "$TMP/call.wav")
echo "$out"
[ "$(echo "$out" | wc -l)" = 1 ] || fail "one record expected"
echo "$out" | grep -q '^{"kind":"channel","modes":\[0\],"channel":12,"start":0.5000,"tones":\[{"hz":1241.00,"ms":750.3,"dbfs":-1.41},{"hz":1683.00,"ms":750.3,"dbfs":-1.41}\],"snr_db":' ||
  fail "record of channel 12: $out"
out=$("$DECODE" --json "$TMP/call48k.wav")
echo "$out" | grep -q '"kind":"channel","modes":\[0\],"channel":12,' || fail "48 kHz stereo: $out"
echo "$out" | grep -q '"hz":1241.0[0-2],' || fail "48 kHz stereo frequency: $out"
out=$("$DECODE" "$TMP/call.wav")
echo "$out" | grep -q 'channel 12  mode 0  1241.00 Hz 750.3 ms -1.41 dBFS, 1683.00 Hz' || fail "text line: $out"

# Bad inputs among good ones: records of the good ones, one line each on
# standard error for the bad ones, exit 1.
set +e
"$DECODE" --json "$TMP/call.wav" "$TMP/empty.wav" "$TMP/truncated.wav" "$TMP/text.wav" "$TMP/nosamples.wav" \
  "$TMP/nan.wav" "$TMP/missing.wav" "$TMP/call48k.wav" >"$TMP/out" 2>"$TMP/err"
rc=$?
set -e
cat "$TMP/out" "$TMP/err"
[ "$rc" = 1 ] || fail "exit $rc, want 1"
grep -q "^{\"file\":\"$TMP/call.wav\",\"kind\":\"channel\"" "$TMP/out" || fail "first file's record"
grep -q "^{\"file\":\"$TMP/call48k.wav\",\"kind\":\"channel\"" "$TMP/out" || fail "last file's record"
for f in empty truncated text nosamples nan missing; do
  [ "$(grep -c "^zant-decode: $TMP/$f.wav: " "$TMP/err")" = 1 ] || fail "no one line for $f.wav"
done
grep -q "nan.wav: .*NaN" "$TMP/err" || fail "NaN not named"
grep -q "nosamples.wav: no samples" "$TMP/err" || fail "no samples not named"

# Usage errors.
set +e
"$DECODE" >/dev/null 2>&1; [ $? = 2 ] || fail "no file: want exit 2"
"$DECODE" --bogus "$TMP/call.wav" >/dev/null 2>&1; [ $? = 2 ] || fail "unknown option: want exit 2"
set -e
"$DECODE" --help | grep -q -- '--json' || fail "--help"
echo PASS
