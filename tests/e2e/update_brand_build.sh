#!/usr/bin/env bash
# The brand build's updater, Ethernet_Update_Quorvan, with a type-1003 configuration (Modbus TCP
# master block first, 59392 bytes at 0x5A000) towards a type-1003 gateway, configuration only.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.26

make_program_folder Ethernet_Update_Quorvan
make_configuration type1003 1003
write_parameters 1003 "$ADDRESS" 0011
start_simulator "$ADDRESS" --product-type 1003
run_updater Ethernet_Update_Quorvan
stop_simulator

[ "$UPDATER_RC" -eq 0 ] || fail "the updater ended with $UPDATER_RC"
[ "$(stat -c %s "$CONF/bin/bank.bin")" -eq 59392 ] || fail "bank.bin is not 59392 bytes"
flash_holds "$CONF/bin/bank.bin" $((0x5A000)) || fail "bank.bin is not at 0x5A000"
expect_in "$WORK/updater.log" "protection code 0x103 accepted"
expect_in "$WORK/simulator.log" "0 KNX in Read, 2 KNX in Write objects"
