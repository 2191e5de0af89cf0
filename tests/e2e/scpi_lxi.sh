# Remote control with lxi-tools' "lxi scpi" (raw TCP, one connection per
# command) against the real console: identity, a mode-1 call of channel 27
# waited for with *OPC? and recorded sample for sample with its status
# text, refusals read back in the same message, the pilot by TRAN and REC.
source "$(dirname "$0")/lib.bash"
PORT=$(e2e_free_port)
e2e_start_zant --scpi=127.0.0.1:"$PORT"

idn=$(lxi_scpi "*IDN?") || fail "lxi scpi *IDN? failed"
[[ "$idn" =~ ^ZANT,Console,0,[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "*IDN? gave '$idn'"

e2e_record_start
expect_reply "MODE 1;CHAN 27;*OPC?" 1
e2e_record_wait 11025 "$(e2e_record_size)"
e2e_record_stop
"$TOOLS/seqcheck" "$E2E_TMP/rec.raw" 1071 1479 10 5 0 || fail "channel 27 of mode 1 not sent exactly"
expect_reply "DISP:STAT?" '" 27 1071/1479"'

expect_reply "*CLS;CHAN 31;SYST:ERR?" '-222,"Data out of range"'
expect_reply "TALK MAYBE;SYST:ERR?" '-224,"Illegal parameter value"'
expect_reply "CHAN 29;:SYST:ERR?" '-221,"Settings conflict"'
expect_reply "MODE 0;TRAN;PIL?" 1
expect_reply "REC;PIL?" 0
e2e_close_expect "$ZANT_WIN" 0
echo "PASS"
