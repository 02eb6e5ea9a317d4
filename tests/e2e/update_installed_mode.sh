#!/usr/bin/env bash
# An installed program: the program folder cannot be written, so the configurator's parameter file
# goes to the user's data folder, and the updater run from the same read-only folder finds it
# there and updates the gateway. Nothing appears beside the programs.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.39

make_program_folder
make_configuration type4 4
export XDG_DATA_HOME=$WORK/data
# Write permission taken from everyone: the superuser, too, takes such a folder as closed.
chmod a-w "$WORK/prog"
trap 'chmod u+w "$WORK/prog"; e2e_cleanup' EXIT
snapshot() { find "$WORK/prog" -printf '%p %s %T@ %m\n' | sort; }
before=$(snapshot)

write_parameters 4 "$ADDRESS"
[ -f "$XDG_DATA_HOME/Orvendal/Ethernet_Update.xml" ] ||
  fail "the parameter file is not in the user's data folder"
[ ! -e "$WORK/prog/Ethernet_Update.xml" ] || fail "a parameter file appeared beside the programs"

start_simulator "$ADDRESS"
run_updater
stop_simulator
[ "$UPDATER_RC" -eq 0 ] || fail "the updater ended with $UPDATER_RC"
expect_updated_type4 "$WORK/prog/MASTER/FWK-04.sim"
expect_in "$WORK/updater.log" "Update completed."
[ "$(snapshot)" = "$before" ] || fail "the program folder changed"
