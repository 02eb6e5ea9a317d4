#!/usr/bin/env bash
# Nobody listens at the address: the updater gives up after its time-outs with a clear message.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.24

make_program_folder
make_configuration type4 4
write_parameters 4 "$ADDRESS"
run_updater

[ "$UPDATER_RC" -eq 1 ] || fail "the updater ended with $UPDATER_RC, not 1"
expect_in "$WORK/updater.log" "no device answers at $ADDRESS"
expect_in "$WORK/updater.log" "nor its boot loader (port 2008 and 2007)"
# The reason is marked as an error line: the configurator names it after the failure.
expect_in "$WORK/updater.log" "Ethernet_Update: error: Operation 1 (FWK-04.sim to 0x8000, read back) failed: no device answers at $ADDRESS"
[ "$UPDATER_SECONDS" -le 20 ] || fail "the updater needed ${UPDATER_SECONDS} s to give up"
echo "gave up after ${UPDATER_SECONDS} s"
