#!/usr/bin/env bash
# What the gateway and the read-back refuse reaches the updater's log, and the updater fails:
# a firmware file of another product type, and a read-back that differs from the file.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.25

make_program_folder
make_configuration type4 4

# The parameter file names FWK-03.sim for the type-4 gateway.
write_parameters 4 "$ADDRESS" 1000
sed -i 's/FWK-04\.sim/FWK-03.sim/' "$WORK/prog/Ethernet_Update.xml"
start_simulator "$ADDRESS"
cp "$WORK/flash.bin" "$WORK/flash-before.bin"
run_updater
stop_simulator
[ "$UPDATER_RC" -eq 1 ] || fail "wrong firmware: the updater ended with $UPDATER_RC, not 1"
expect_in "$WORK/updater.log" \
  "firmware FWK-03 is for product type 3; this gateway (GWK-04, product type 4)"
cmp "$WORK/flash-before.bin" "$WORK/flash.bin" >/dev/null || fail "the refused firmware changed the flash"

# A gateway whose reads come back with one byte changed.
write_parameters 4 "$ADDRESS" 0011
start_simulator "$ADDRESS" --corrupt-reads
run_updater
stop_simulator
[ "$UPDATER_RC" -eq 1 ] || fail "bad read-back: the updater ended with $UPDATER_RC, not 1"
expect_in "$WORK/updater.log" "the read-back differs from the file at byte 13312 (address 0x65400)"
