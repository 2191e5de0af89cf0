# The output and the input chosen by name, against a second null sink on the
# private server: a device the server lacks ends start-up with exit code 1
# and the list of what there is; --sink puts the calls and the pilot on the
# chosen output only (both monitors read back) and --source records the
# chosen input (the call decoded from it); a remembered choice is used and
# the options win over it; the chosen input unloaded and loaded again pauses
# the capture (the recording stops growing) and resumes it, each said on
# standard error. The second sink is unloaded again at the end.
source "$(dirname "$0")/recording_lib.bash"
OTHER=zant_other
load_other() {
  MODULE=$(pactl load-module module-null-sink sink_name=$OTHER rate=22050 channels=1 format=s16le norewinds=1 \
    sink_properties=device.description=Radio-card) || fail "second null sink not loaded"
}
unload_other() { [ -n "${MODULE:-}" ] && pactl unload-module "$MODULE"; MODULE=; }
trap 'unload_other || true; e2e_cleanup' EXIT
export XDG_CONFIG_HOME=$E2E_TMP/config
load_other

# A device that does not exist: exit code 1, its name and the list.
for option in --sink --source; do
  rc=0
  "$ZANT" "$option" no_such_device -platform offscreen >"$E2E_TMP/o" 2>"$E2E_TMP/e" || rc=$?
  [ "$rc" = 1 ] || { cat "$E2E_TMP/e" >&2; fail "$option no_such_device: exit code $rc, want 1"; }
  for want in "$option no_such_device" "zant_sink" "$OTHER  (Radio-card)" "$OTHER.monitor"; do
    grep -qF -- "$want" "$E2E_TMP/e" || { cat "$E2E_TMP/e" >&2; fail "$option: no '$want' in the message"; }
  done
done
echo "a missing device: exit 1 with the list"

# Which sink each stream of the console plays on, as "NAME SINK" lines.
streams_on() {
  pactl list sink-inputs | /usr/bin/python3 -c '
import re, sys
sinks = {i: n for i, n in (l.split("\t")[:2] for l in sys.argv[1].splitlines())}
for block in sys.stdin.read().split("Sink Input #")[1:]:
    name = re.search(r"media.name = \"([^\"]*)\"", block)
    sink = re.search(r"^\s*Sink: (\d+)", block, re.M)
    if name and sink and name.group(1).startswith("ZANT"): print(name.group(1), sinks.get(sink.group(1)))
' "$(pactl list short sinks)"
}
# Peak of a raw recording.
peak() { /usr/bin/python3 -c 'import sys, array; a = array.array("h", open(sys.argv[1], "rb").read()); print(max(map(abs, a), default=0))' "$1"; }

# --sink and --source: the call on the chosen output only, heard on the chosen input.
parec -d zant_sink.monitor --raw --format=s16le --rate=22050 --channels=1 >"$E2E_TMP/default.raw" &
P1=$!
parec -d $OTHER.monitor --raw --format=s16le --rate=22050 --channels=1 >"$E2E_TMP/other.raw" &
P2=$!
e2e_start_zant --sink $OTHER --source $OTHER.monitor --print-calls --scpi=127.0.0.1:"$PORT"
expect_reply "MODE 0;:CHAN 4;*OPC?" 1
wait_records 1 10
expect_reply "TRAN;*OPC?;:PIL?" "1
1"
streams_on >"$E2E_TMP/streams"
expect_reply "*RST;*OPC?" 1
kill "$P1" "$P2"; wait "$P1" "$P2" 2>/dev/null || true
cat "$E2E_TMP/streams"
grep -q "^ZANT tones $OTHER\$" "$E2E_TMP/streams" || fail "the tones are not on $OTHER"
grep -q "^ZANT pilot $OTHER\$" "$E2E_TMP/streams" || fail "the pilot is not on $OTHER"
grep -q '"channel":4' "$E2E_TMP/zant.out" || fail "channel 4 not recognised from $OTHER.monitor"
echo "peaks: chosen output $(peak "$E2E_TMP/other.raw"), default output $(peak "$E2E_TMP/default.raw")"
# On PipeWire, parec on the monitor of a null sink loaded by the test has
# recorded silence, while the console's own capture of that monitor heard
# the call: there the streams' sinks and the call recognised from the
# chosen input stand for the peaks.
if [ "${ZANT_SERVER:-pulseaudio}" != pipewire ]; then
  [ "$(peak "$E2E_TMP/other.raw")" -gt 10000 ] || fail "nothing played on $OTHER"
  [ "$(peak "$E2E_TMP/default.raw")" = 0 ] || fail "sound on the default output"
fi
e2e_close_expect "$ZANT_WIN" 0

# Remembered (as the devices dialog saves it): used; an option wins over it;
# a remembered device that is gone gives a warning and the default.
mkdir -p "$XDG_CONFIG_HOME/zant"
printf '[devices]\nsink=%s\nsource=%s\n' $OTHER zant_sink.monitor >"$XDG_CONFIG_HOME/zant/zant.conf"
e2e_start_zant --source $OTHER.monitor --scpi=127.0.0.1:"$PORT"
streams_on | grep -q "^ZANT tones $OTHER\$" || fail "the remembered output is not used"
pactl list source-outputs | grep -q "Source: $(pactl list short sources | awk -v n=$OTHER.monitor '$2 == n {print $1}')\$" ||
  fail "--source did not win over the remembered input"
e2e_close_expect "$ZANT_WIN" 0
printf '[devices]\nsink=gone_sink\nsource=\n' >"$XDG_CONFIG_HOME/zant/zant.conf"
e2e_start_zant --scpi=127.0.0.1:"$PORT"
wait_stderr "the remembered output gone_sink is not on the sound server; the default output is used" 1 5
streams_on | grep -q "^ZANT tones zant_sink\$" || fail "the default output is not used"
e2e_close_expect "$ZANT_WIN" 0
rm "$XDG_CONFIG_HOME/zant/zant.conf"

# The chosen input goes away and comes back: the capture pauses and resumes.
e2e_start_zant --source $OTHER.monitor --record "$E2E_TMP/take.wav" --scpi=127.0.0.1:"$PORT"
wait_recorded 1 10
unload_other
wait_stderr "input $OTHER.monitor is gone; the capture waits for it and measures nothing else" 1 5
away=$(lxi_scpi "MMEM:REC:LENG?")
# A second of the default input goes by, which a stream the server moved
# there would have recorded.
e2e_record_start
e2e_record_wait 44100 0
e2e_record_stop
still=$(lxi_scpi "MMEM:REC:LENG?")
[ "$away" = "$still" ] || fail "the recording grew from $away to $still s while the input was away"
load_other
wait_stderr "input $OTHER.monitor is back; the capture resumes" 1 5
wait_recorded "$(/usr/bin/python3 -c "print($still + 1)")" 10
echo "paused at $still s, resumed"
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
