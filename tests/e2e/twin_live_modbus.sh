#!/usr/bin/env bash
# orvendal-cli monitor and write against the twin's Modbus side (gateway-sim --image on
# 127.0.0.80 to 127.0.0.82): a register written by a client that is not ours shows up as the
# object's value in `monitor --json`; `write` puts a typed value through the object's Format into
# the registers and refuses what the type cannot carry; a twin restarted mid-monitor is read again
# within two periods; a twin that drops half its answers keeps the monitor going; a gateway that
# never answers ends the monitor with 1.
source "$(dirname "$0")/lib.sh"
A=127.0.0.80
B=127.0.0.81
C=127.0.0.82
CLI="$ORV_BIN/orvendal-cli"
PROBE="$ORV_BIN/modbus-probe"
MON_PID=""
live_cleanup() {
  [ -z "$MON_PID" ] || kill "$MON_PID" 2>/dev/null || true
  e2e_cleanup
}
trap live_cleanup EXIT

# start_twin ADDRESS LOG [OPTION...]: gateway-sim --image on ADDRESS; TWIN the pid.
start_twin() {
  local address=$1 log=$2
  shift 2
  "$ORV_BIN/gateway-sim" --image "$CONF/bin/bank.bin" --address "$address" "$@" > "$log" 2>&1 &
  TWIN=$!
  BG_PIDS+=("$TWIN")
  for _ in $(seq 1 100); do
    grep -q 'ready$' "$log" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "the twin on $address did not start"
}
# The JSON lines of FILE with "side" SIDE and "row" ROW.
lines_of() { grep -F "\"side\":\"$2\",\"row\":$3," "$1" || true; }

make_configuration twin 4
# The datapoint types of two of its addresses, beside the documents.
printf 'Group address,Datapoint type\r\n4/0/8,9.001\r\n4/0/9,1.001\r\n' > "$CONF/Datapoints.csv"
start_twin "$A" "$WORK/twin-a.log"

# A value written by another client: 215 with the factor 10 is 21.5 on row 8.
"$CLI" monitor "$CONF" --address "$A" --period 100 --duration 3 --json \
  > "$WORK/monitor.json" 2> "$WORK/monitor.log" &
MON_PID=$!
sleep 0.5
"$PROBE" "$A" 5020 write 12 215 > /dev/null || fail "modbus-probe write failed"
wait "$MON_PID" || fail "monitor ended with $?"
MON_PID=""
row8=$(lines_of "$WORK/monitor.json" modbus 8)
[ "$(wc -l <<<"$row8")" -eq 2 ] || fail "row 8 is not reported twice (0, then 21.5): $row8"
grep -qF '"group_address":"4/0/8","mnemonic":"Float16 to Int x10","raw":"00d7","value":21.5,"text":"21.5 °C"' \
  <<<"$row8" || fail "row 8 does not show 21.5 °C: $row8"
[ "$(grep -c '"side":"modbus"' "$WORK/monitor.json")" -eq 12 ] \
  || fail "not 11 objects and one change: $(cat "$WORK/monitor.json")"

# write: by N number, mnemonic and group address, through the Format; refused never clamped.
"$CLI" write "$CONF" --address "$A" -- 8 -0.5 > "$WORK/write.log" 2>&1 || fail "write 8 failed"
[ "$("$PROBE" "$A" 5020 read 12 1)" = "FFFB" ] || fail "-0.5 x 10 is not fffb in register 12"
"$CLI" write "$CONF" "bit 3 of byte 26" on --address "$A" >> "$WORK/write.log" 2>&1 \
  || fail "write by mnemonic failed"
[ "$("$PROBE" "$A" 5020 read 13 1)" = "0800" ] || fail "bit 3 of byte 26 is not set"
"$CLI" write "$CONF" 4/0/2 0x11223344 --address "$A" >> "$WORK/write.log" 2>&1 \
  || fail "write by group address failed"
[ "$("$PROBE" "$A" 5020 read 1 2)" = "2211 4433" ] || fail "Swap16 is not applied"
for refused in "8 700000" "9 2" "2 0x1122334455" "99 1" "nothing 1"; do
  set +e
  # shellcheck disable=SC2086
  "$CLI" write "$CONF" $refused --address "$A" > "$WORK/refused.out" 2>&1
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "write $refused: exit $rc, not 1: $(cat "$WORK/refused.out")"
done
[ "$("$PROBE" "$A" 5020 read 12 2)" = "FFFB 0800" ] || fail "a refused value was written"
set +e
"$CLI" write "$CONF" 8 1 > /dev/null 2>&1
rc1=$?
"$CLI" write "$CONF" 8 1 --address "$A" --knx 127.0.0.1 > /dev/null 2>&1
rc2=$?
"$CLI" monitor "$CONF" > /dev/null 2>&1
rc3=$?
set -e
[ "$rc1$rc2$rc3" = "222" ] || fail "usage errors exit with $rc1 $rc2 $rc3, not 2"

# Restarted mid-monitor: read again within two periods of its return.
start_twin "$B" "$WORK/twin-b.log"
"$CLI" monitor "$CONF" --address "$B" --period 200 --duration 4 \
  > "$WORK/restart.out" 2> "$WORK/restart.log" &
MON_PID=$!
sleep 1
kill "$TWIN"
wait "$TWIN" 2>/dev/null || true
sleep 1
back=$(date +%s.%N)
start_twin "$B" "$WORK/twin-b.log"
wait "$MON_PID" || fail "monitor ended with $? after the restart"
MON_PID=""
grep -q "not answering" "$WORK/restart.log" || fail "the pause is not reported"
answering=$(grep "modbus: answering" "$WORK/restart.log" | tail -1 | cut -d' ' -f1)
again=$(date -d "$answering" +%s.%N)
awk -v a="$again" -v b="$back" 'BEGIN { exit !(a - b <= 0.4 + 0.2) }' \
  || fail "read again $(awk -v a="$again" -v b="$back" 'BEGIN { print a - b }') s after the return"

# Half the answers dropped: the monitor goes on, names the time-outs, ends with 0.
start_twin "$C" "$WORK/twin-c.log" --modbus-drop 0.5 --seed 3
"$CLI" monitor "$CONF" --address "$C" --period 100 --timeout 80 --duration 2 --json \
  > "$WORK/drop.json" 2> "$WORK/drop.log" || fail "monitor against a lossy twin: exit $?"
grep -q "Connection timed out" "$WORK/drop.log" || fail "the time-outs are not named"
[ "$(grep -c '"side":"modbus"' "$WORK/drop.json")" -ge 11 ] || fail "not every object read"

# Nobody at the address: exit 1.
set +e
"$CLI" monitor "$CONF" --address 127.0.0.83 --period 100 --duration 1 > /dev/null 2> "$WORK/none.log"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "monitor without a gateway ended with $rc"
grep -q "never answered" "$WORK/none.log" || fail "no reason given"
echo "PASS"
