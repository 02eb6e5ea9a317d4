#!/usr/bin/env bash
# Configuration documents -> orvendal-cli compile -> parameter file -> Ethernet_Update -> the
# simulated gateway: the flash holds the firmware at 0x8000 and bank.bin at 0x62000.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.21

make_program_folder
make_configuration type4 4
write_parameters 4 "$ADDRESS"
start_simulator "$ADDRESS"
run_updater
stop_simulator

[ "$UPDATER_RC" -eq 0 ] || fail "the updater ended with $UPDATER_RC"
expect_updated_type4 "$WORK/prog/MASTER/FWK-04.sim"
expect_in "$WORK/updater.log" "read-back identical"
expect_in "$WORK/updater.log" "Update completed."
# The gateway decoded what it received: the two KNX objects and the address of the documents.
expect_in "$WORK/simulator.log" "sum 0x"
expect_in "$WORK/simulator.log" "(correct)"
expect_in "$WORK/simulator.log" "0 KNX in Read, 2 KNX in Write objects"
expect_in "$WORK/simulator.log" "ip_address = 192.168.10.20"
expect_in "$WORK/simulator.log" "application started"
echo "updated in ${UPDATER_SECONDS} s"
