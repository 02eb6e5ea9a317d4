#!/usr/bin/env bash
# orvendal-cli monitor and write on the KNX side, run by tests/support/knxd_netns.sh (knxd on
# loopback in a network namespace of its own): a telegram sent by knxd's own tool shows up as
# the object's KNX value in `monitor --json`, with its source and APCI; a telegram to an address
# the configuration does not use is only counted; the twin (its KNX side on the same knxd) takes
# the telegram into its registers, so the monitor sees it on both sides of the object; `write
# --knx` sends a GroupValueWrite from the tunnel's address that the monitor hears; a `write` to
# the registers makes the twin send the value to the bus; a value the type cannot carry sends
# nothing.
source "$(dirname "$0")/../lib.sh"
[ "${ORV_NETNS:-}" = 1 ] || { echo "run through tests/support/knxd_netns.sh" >&2; exit 2; }
A=127.0.0.85
CLI="$ORV_BIN/orvendal-cli"
KNX="$ORV_KNXD_HOST:$ORV_KNXD_PORT"
knxtool_send() { knxtool "$1" "local:$ORV_KNXD_SOCKET" "${@:2}"; }

make_configuration twin 4
# The datapoint types of two of its addresses, beside the documents.
printf 'Group address,Datapoint type\r\n4/0/8,9.001\r\n4/0/9,1.001\r\n' > "$CONF/Datapoints.csv"
"$ORV_BIN/gateway-sim" --image "$CONF/bin/bank.bin" --address "$A" --knx "$KNX" \
  --knx-heartbeat 1000 > "$WORK/twin.log" 2>&1 &
BG_PIDS+=($!)
for _ in $(seq 1 100); do grep -q 'ready$' "$WORK/twin.log" && break; sleep 0.05; done
grep -q 'ready$' "$WORK/twin.log" || fail "the twin did not start"

"$CLI" monitor "$CONF" --address "$A" --knx "$KNX" --knx-heartbeat 1000 --period 100 \
  --duration 4 --json > "$WORK/monitor.json" 2> "$WORK/monitor.log" &
MON=$!
BG_PIDS+=("$MON")
for _ in $(seq 1 100); do grep -q "knx: connected" "$WORK/monitor.log" && break; sleep 0.05; done
grep -q "knx: connected" "$WORK/monitor.log" || fail "the monitor's tunnel is not connected"

knxtool_send groupswrite 4/0/9 1 || fail "knxtool groupswrite failed"
knxtool_send groupwrite 4/0/8 0c 33 || fail "knxtool groupwrite failed"
knxtool_send groupwrite 7/7/7 01 || fail "knxtool groupwrite failed"
knxtool_send groupread 4/0/8 || fail "knxtool groupread failed"
sleep 0.5
"$CLI" write "$CONF" "Float16 to Int x10" 19.5 --knx "$KNX" --knx-heartbeat 1000 \
  > "$WORK/write.log" 2>&1 || fail "write --knx failed"
sleep 0.3
# To the registers: the twin sends the new value (On_Change) from its object's source, 1.1.77.
"$CLI" write "$CONF" 4/0/1 0x1234 --address "$A" >> "$WORK/write.log" 2>&1 \
  || fail "write --address failed"
set +e
"$CLI" write "$CONF" 8 700000 --knx "$KNX" --knx-heartbeat 1000 >> "$WORK/write.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "an out-of-range value: exit $rc, not 1"
wait "$MON" || fail "the monitor ended with $?"

knx() { grep -F "\"side\":\"knx\",\"row\":$1," "$WORK/monitor.json" || true; }
grep -qF '"group_address":"4/0/9","mnemonic":"bit 3 of byte 26","raw":"01","value":true' <<<"$(knx 9)" \
  || fail "the switch telegram is not on row 9: $(cat "$WORK/monitor.json")"
grep -qE '"source":"0\.0\.[0-9]+","apci":"write"' <<<"$(knx 9)" || fail "no source or APCI: $(knx 9)"
row8=$(knx 8)
grep -qF '"raw":"0c33","value":21.5' <<<"$row8" || fail "21.5 is not on row 8: $row8"
grep -qF '"apci":"read"' <<<"$row8" || fail "the read is not on row 8: $row8"
grep -qF '"raw":"079e","value":19.5' <<<"$row8" || fail "the written 19.5 is not on the bus: $row8"
[ "$(grep -c '0c33\|079e' <<<"$row8")" -eq 2 ] || fail "a telegram is reported twice: $row8"
# The bus's 21.5 and 19.5 reached the twin's registers: the Modbus side of row 8 shows them.
modbus8=$(grep -F '"side":"modbus","row":8,' "$WORK/monitor.json" || true)
grep -qF '"raw":"00d7","value":21.5' <<<"$modbus8" || fail "21.5 is not on row 8's Modbus side: $modbus8"
grep -qF '"raw":"00c3","value":19.5' <<<"$modbus8" || fail "19.5 is not on row 8's Modbus side: $modbus8"
# The register write reached the bus.
grep -qF '"raw":"1234","value":4660.0,"text":"4660","source":"1.1.77","apci":"write"' <<<"$(knx 1)" \
  || fail "the register write did not reach the bus: $(knx 1)"
grep -q "1 telegrams to other addresses" "$WORK/monitor.log" || fail "7/7/7 is not counted"
! grep -qF '"raw":"' <<<"$(grep -F '"group_address":"7/7/7"' "$WORK/monitor.json")" \
  || fail "7/7/7 is shown without --others"
! grep -q "700000" "$WORK/monitor.json" || fail "a refused value went out"
echo PASS
