#!/usr/bin/env bash
# The twin end to end, in a network namespace of its own with knxd (dummy bus, tunnelling server
# on loopback): a type 4 gateway updated by orvendal-cli with a configuration of every Format and
# both modes tunnels to knxd; a telegram sent by knxd's own tool shows up in the right registers
# as a libmodbus client reads them, and a register write shows up on the bus as the right
# telegram, with the object's source address and priority. Skipped (77) where knxd or a namespace
# cannot be had.
here=$(cd "$(dirname "$0")" && pwd)
if [ "${ORV_NETNS:-}" != 1 ]; then
  exec bash "$here/../support/knxd_netns.sh" -- bash "$0" "$@"
fi
source "$here/lib.sh"
A=127.0.0.63
PROBE="$ORV_BIN/modbus-probe"
LOG="$WORK/simulator.log"
KNX=(local:"$ORV_KNXD_SOCKET")
MONITOR_PID=""
knx_cleanup() {
  if [ -n "$MONITOR_PID" ]; then
    kill "$MONITOR_PID" 2>/dev/null || true
    wait "$MONITOR_PID" 2>/dev/null || true
  fi
  e2e_cleanup
}
trap knx_cleanup EXIT

# Waits up to 3 s until `probe read FIRST COUNT` gives EXPECTED.
expect_registers() {
  local first=$1 count=$2 expected=$3 got=""
  for _ in $(seq 1 60); do
    got=$("$PROBE" "$A" 5020 read "$first" "$count" 2>&1) || true
    [ "$got" = "$expected" ] && return 0
    sleep 0.05
  done
  fail "registers $first+$count: \"$got\", not \"$expected\""
}

# Waits up to 3 s until the bus monitor shows TEXT.
expect_on_bus() {
  for _ in $(seq 1 60); do
    grep -qF -- "$1" "$WORK/bus.log" && return 0
    sleep 0.05
  done
  fail "not on the bus: \"$1\""
}

make_configuration twin 4
knxtool vbusmonitor1 "${KNX[@]}" > "$WORK/bus.log" 2>&1 &
MONITOR_PID=$!
start_simulator "$A" --knx "$ORV_KNXD_HOST:$ORV_KNXD_PORT" --knx-heartbeat 1000
timeout 60 "$ORV_BIN/orvendal-cli" update "$CONF" --address "$A" --product-type 4 \
  > "$WORK/update.log" 2>&1 || fail "the update failed"
expect_in "$LOG" "configuration runs: 11 KNX objects"
for _ in $(seq 1 60); do
  grep -q "KNX: connected" "$LOG" && break
  sleep 0.05
done
expect_in "$LOG" "KNX: connected"
# The status word: running, tunnel connected.
expect_registers 700 1 "0003"

# From the bus to the registers, one Format after the other.
while IFS='|' read -r ga bytes first count expected; do
  # shellcheck disable=SC2086
  knxtool groupwrite "${KNX[@]}" "$ga" $bytes > /dev/null || fail "knxtool groupwrite $ga"
  expect_registers "$first" "$count" "$expected"
done <<'CASES'
4/0/1|12 34|0|1|1234
4/0/2|11 22 33 44|1|2|2211 4433
4/0/3|11 22 33 44|3|2|3344 1122
4/0/4|11 22 33 44|5|2|4433 2211
4/0/5|00 00 00 64|7|2|42C8 0000
4/0/6|41 AC 00 00|9|1|0016
4/0/7|0C 33|10|2|41AC 0000
4/0/8|0C 33|12|1|00D7
CASES
knxtool groupswrite "${KNX[@]}" 4/0/9 1 > /dev/null || fail "knxtool groupswrite"
expect_registers 13 1 "0800"
# Nothing that came from the bus went back to it: only knxd's tool wrote to 4/0/1.
sleep 0.2
[ "$(grep -c "to 4/0/1 " "$WORK/bus.log")" -eq 1 ] || fail "the twin echoed a bus value"

# From the registers to the bus: one telegram per object and request, source 1.1.77, low priority.
"$PROBE" "$A" 5020 write 0 0xABCD 0x1122 0x3344 > /dev/null || fail "function 16 failed"
expect_on_bus "L_Data low from 1.1.77 to 4/0/1 hops: 06 T_Data_Group A_GroupValue_Write AB CD"
expect_on_bus "L_Data low from 1.1.77 to 4/0/2 hops: 06 T_Data_Group A_GroupValue_Write 22 11 44 33"
# 220 with the factor 10 is 22.0 on the bus (215, from the bus above, again would send nothing).
"$PROBE" "$A" 5020 write 12 220 > /dev/null || fail "function 6 failed"
expect_on_bus "from 1.1.77 to 4/0/8 hops: 06 T_Data_Group A_GroupValue_Write 0C 4C"
"$PROBE" "$A" 5020 write 13 0 > /dev/null || fail "function 6 failed"
expect_on_bus "from 1.1.77 to 4/0/9 hops: 06 T_Data_Group A_GroupValue_Write (small) 00"
# The polled objects: reads of 4/0/10, and 4/0/11 urgent from 1.1.78.
expect_on_bus "from 1.1.77 to 4/0/10 hops: 06 T_Data_Group A_GroupValue_Read"
# The control byte carries the priority code of the record in bits 2-3: Urgent (2) gives B8.
# (knxd's monitor names 10b "normal" and 01b "urgent"; the raw bytes are checked here.)
expect_on_bus "B8 11 4E 20 0B E2 00 80 00 51 :L_Data normal from 1.1.78 to 4/0/11"
# The read object takes the bus's value like the others (a response is handled as a write).
knxtool groupwrite "${KNX[@]}" 4/0/10 0C 4C > /dev/null || fail "knxtool groupwrite 4/0/10"
expect_registers 14 1 "0016"

# --knx-drop 1: nothing reaches the bus, and the status word says so (bit 3).
stop_simulator
start_simulator "$A" --knx "$ORV_KNXD_HOST:$ORV_KNXD_PORT" --knx-drop 1 --seed 7
for _ in $(seq 1 60); do
  grep -q "KNX: connected" "$LOG" && break
  sleep 0.05
done
"$PROBE" "$A" 5020 write 0 0x5A5A > /dev/null || fail "function 6 failed"
expect_registers 700 1 "000B"
grep -qF "AB CD" "$WORK/bus.log" || fail "the monitor lost the earlier telegrams"
! grep -qF "A_GroupValue_Write 5A 5A" "$WORK/bus.log" || fail "a dropped telegram reached the bus"
echo "twin_knx: ok"
