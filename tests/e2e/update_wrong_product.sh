#!/usr/bin/env bash
# A type-4 update towards a gateway of product type 3: the gateway refuses the protection code,
# the updater fails with that reason and the flash is unchanged.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.23

make_program_folder
make_configuration type4 4
write_parameters 4 "$ADDRESS"
start_simulator "$ADDRESS" --product-type 3
cp "$WORK/flash.bin" "$WORK/flash-before.bin"
run_updater
stop_simulator

[ "$UPDATER_RC" -eq 1 ] || fail "the updater ended with $UPDATER_RC, not 1"
expect_in "$WORK/updater.log" "the gateway refused the update: protection code 0x104 refused"
expect_in "$WORK/updater.log" "GWK-03 (product type 3), holds 0x103 at 0x7FFF0"
cmp "$WORK/flash-before.bin" "$WORK/flash.bin" >/dev/null || fail "the flash changed"
