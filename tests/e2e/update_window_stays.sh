#!/usr/bin/env bash
# The updater started as the configurator starts it (no arguments): after a successful update its
# window stays, showing the result, until the user closes it; ORVENDAL_UPDATER_AUTOCLOSE=1 (a
# script) ends it at once with exit code 0.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.28

make_program_folder
make_configuration type4 4
write_parameters 4 "$ADDRESS" 0010
start_simulator "$ADDRESS"

# No option: the update succeeds, and the program is still there until it is ended from outside.
set +e
QT_QPA_PLATFORM=offscreen timeout 10 "$WORK/prog/Ethernet_Update" > "$WORK/updater.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 124 ] || fail "the updater ended by itself with $rc instead of staying open"
expect_in "$WORK/updater.log" "Update completed. Close this window"

# As a script runs it: it ends by itself, with success.
run_updater
stop_simulator
[ "$UPDATER_RC" -eq 0 ] || fail "the updater ended with $UPDATER_RC"
[ "$UPDATER_SECONDS" -lt 10 ] || fail "the updater took ${UPDATER_SECONDS} s to end"
expect_in "$WORK/updater.log" "Update completed."
