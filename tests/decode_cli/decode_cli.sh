# zant-decode on files: the console's call in a plain and a 48 kHz stereo
# recording, both output forms, several files, and every kind of bad input
# (a message naming the file, exit 1 after the other files, no crash).
# Then files from other writers (sox, hand-built headers as arecord and
# others write them): rates too low for the tones, lengths the header gets
# wrong or leaves open, files cut short, standard input, a directory, and
# file names that are not UTF-8.
set -euo pipefail
DECODE=$(realpath "$1")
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
# The version, as the package's build names it.
version=$(sed -n 's/^project(zant VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
for v in --version -v; do
  [ "$("$DECODE" $v)" = "zant-decode $version" ] || fail "$v: $("$DECODE" $v)"
done

# Files of other writers. Each case, fields apart by "^": a name, the
# command (the program is $DECODE), the exit code, what standard output holds ("call": the one record
# of channel 12; "none": nothing) and a pattern of standard error ("" for
# nothing there).
cd "$TMP"
sox call.wav -r 8000 call8k.wav
sox call.wav -r 96000 -c 2 call96k.wav
sox call.wav -r 4000 call4k.wav
sox call.wav -e ima-adpcm ima.wav
sox call.wav call.flac
sox call.wav call.aiff
# sox writing a stream of unknown length into a pipe: sizes 0x7FFFF000.
sox -V1 call.wav -t raw - | sox -V1 -t raw -r 22050 -e signed -b 16 -c 1 - -t wav - | cat >soxpipe.wav
[ "$(od -An -tx4 -j40 -N4 soxpipe.wav | tr -d ' ')" = 7ffff000 ] || fail "sox's pipe size: $(od -An -tx4 -j40 -N4 soxpipe.wav)"
cut() { head -c $(($(stat -c %s "$1") * 2 / 3)) "$1" >"$2"; }
cut call.flac cut.flac
cut ima.wav cut-ima.wav
cut call.aiff cut.aiff
cut call96k.wav cut96k.wav
mkdir folder.wav
cases=(
  "1 Hz, 64 bytes^\$DECODE onehz64.wav^1^none^onehz64.wav: sample rate 1 Hz is below 8000 Hz"
  "1 Hz, 18 KB^\$DECODE onehz18k.wav^1^none^onehz18k.wav: sample rate 1 Hz is below 8000 Hz"
  "4000 Hz by sox^\$DECODE call4k.wav^1^none^call4k.wav: sample rate 4000 Hz is below 8000 Hz"
  "7999 Hz^\$DECODE rate7999.wav^1^none^rate7999.wav: sample rate 7999 Hz is below 8000 Hz"
  "8000 Hz by sox^\$DECODE call8k.wav^0^call^"
  "96 kHz stereo by sox^\$DECODE call96k.wav^0^call^"
  "wrong byte-rate field^\$DECODE byterate.wav^0^call^"
  "IMA ADPCM by sox^\$DECODE ima.wav^0^call^"
  "FLAC by sox^\$DECODE call.flac^0^call^"
  "AIFF by sox^\$DECODE call.aiff^0^call^"
  "streamed, sizes 0xFFFFFFFF^\$DECODE streamed.wav^0^call^"
  "sox into a pipe, sizes 0x7FFFF000^\$DECODE soxpipe.wav^0^call^"
  "cut: ours^\$DECODE truncated.wav^1^any^truncated.wav: truncated: .*(18365 of 55140 frames read)$"
  "cut: 96 kHz by sox^\$DECODE cut96k.wav^1^any^cut96k.wav: truncated: "
  "cut: FLAC by sox^\$DECODE cut.flac^1^any^cut.flac: truncated: "
  "cut: IMA ADPCM by sox^\$DECODE cut-ima.wav^1^any^cut-ima.wav: truncated: "
  "cut: AIFF by sox^\$DECODE cut.aiff^1^any^cut.aiff: truncated: "
  "pipe: streamed WAV^cat streamed.wav | \$DECODE -^0^call^"
  "pipe: WAV by sox^sox -V1 call.wav -t wav - | \$DECODE -^0^call^"
  "pipe: FLAC^cat call.flac | \$DECODE -^0^call^"
  "pipe: FLAC by sox^sox -V1 call.wav -t flac - | \$DECODE -^0^call^"
  "redirect: FLAC^\$DECODE - <call.flac^0^call^"
  "pipe: cut WAV^head -c 60000 call.wav | \$DECODE -^1^any^standard input: truncated: "
  "pipe: text^echo not a recording | \$DECODE -^1^none^standard input: "
  "directory^\$DECODE folder.wav^1^none^folder.wav: is a directory$"
)
for c in "${cases[@]}"; do
  IFS='^' read -r what command want_rc want_out want_err <<<"$c"
  rc=0
  eval "$command" >"$TMP/out" 2>"$TMP/err" || rc=$?
  [ "$rc" = "$want_rc" ] || { cat "$TMP/out" "$TMP/err" >&2; fail "$what: exit $rc, want $want_rc"; }
  case $want_out in
    call) [ "$(wc -l <"$TMP/out")" = 1 ] && grep -q '  channel 12  mode 0  1241\.0[0-9] Hz' "$TMP/out" ||
      fail "$what: want the call of channel 12: $(cat "$TMP/out")" ;;
    none) [ -s "$TMP/out" ] && fail "$what: want no record: $(cat "$TMP/out")" ;;
  esac
  if [ -z "$want_err" ]; then
    [ -s "$TMP/err" ] && fail "$what: want nothing on standard error: $(cat "$TMP/err")"
  else
    [ "$(wc -l <"$TMP/err")" = 1 ] || fail "$what: want one line on standard error: $(cat "$TMP/err")"
    grep -q "^zant-decode: $want_err" "$TMP/err" || fail "$what: standard error: $(cat "$TMP/err")"
  fi
done

# A rate too low is refused before anything is made for it: within a
# 256 MB address space (not under a sanitizer: both reserve far more
# address space for their shadow memory than that).
# (ldd's whole output first: grep -q leaving early would break the pipe.)
libs=$(ldd "$DECODE")
if ! grep -qE 'lib[at]san' <<<"$libs"; then
  rc=0
  (ulimit -v 262144 && exec "$DECODE" onehz18k.wav) >"$TMP/out" 2>"$TMP/err" || rc=$?
  [ "$rc" = 1 ] && grep -q "sample rate 1 Hz" "$TMP/err" || fail "1 Hz within 256 MB: exit $rc, $(cat "$TMP/err")"
fi

# File names that are not UTF-8 (a Latin-1 name, stray bytes) among a
# Cyrillic one: every JSON line parses, the names' UTF-8 kept, the rest
# replaced.
cp call.wav "$(printf 'caf\xe9.wav')"
cp call.wav "$(printf '\xff\xfe.wav')"
cp call.wav "вызов.wav"
"$DECODE" --json "$(printf 'caf\xe9.wav')" "$(printf '\xff\xfe.wav')" вызов.wav >"$TMP/out"
/usr/bin/python3 - "$TMP/out" <<'PY' || fail "JSON lines with odd file names"
import json, sys
lines = open(sys.argv[1], "rb").read().splitlines()
names = [json.loads(line)["file"] for line in lines]
want = ["caf\ufffd.wav", "\ufffd\ufffd.wav", "вызов.wav"]
if names != want:
    sys.exit(f"names {names!r}, want {want!r}")
PY
echo PASS
