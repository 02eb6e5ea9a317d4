#!/usr/bin/env bash
# The updater started as the configurator starts it (no arguments): after a successful update its
# window stays, showing the result, until the user closes it; --close-on-success (a script) ends
# it at once with exit code 0.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.28

make_program_folder
make_configuration type4 4
write_parameters 4 "$ADDRESS" 0010
start_simulator "$ADDRESS"

# The updater with ARGS, for at most 10 s, and without the tests' ORVENDAL_UPDATER_AUTOCLOSE
# (run_updater's), which would end it after any update whatever the options; RC is its exit code
# (124: still running at the end), SECONDS_TAKEN how long it ran.
run_for_10s() {
  local start=$SECONDS
  set +e
  QT_QPA_PLATFORM=offscreen timeout 10 "$WORK/prog/Ethernet_Update" "$@" > "$WORK/updater.log" 2>&1
  RC=$?
  set -e
  SECONDS_TAKEN=$((SECONDS - start))
}

# No option: the update succeeds, and the program is still there until it is ended from outside.
run_for_10s
[ "$RC" -eq 124 ] || fail "the updater ended by itself with $RC instead of staying open"
expect_in "$WORK/updater.log" "Update completed. Close this window"

# As a script runs it: it ends by itself, with success.
run_for_10s --close-on-success
stop_simulator
[ "$RC" -eq 0 ] || fail "the updater ended with $RC"
[ "$SECONDS_TAKEN" -lt 10 ] || fail "the updater took ${SECONDS_TAKEN} s to end"
expect_in "$WORK/updater.log" "Update completed."
