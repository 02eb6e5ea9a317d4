#!/usr/bin/env bash
# The same update while the gateway loses 10 % and duplicates 5 % of what it receives: the
# retransmissions and the duplicate detection bring the same bytes into the flash.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.22

make_program_folder
make_configuration type4 4
write_parameters 4 "$ADDRESS"
start_simulator "$ADDRESS" --drop 0.1 --duplicate 0.05 --seed 4
run_updater
stop_simulator

[ "$UPDATER_RC" -eq 0 ] || fail "the updater ended with $UPDATER_RC"
expect_updated_type4 "$WORK/prog/MASTER/FWK-04.sim"
# Faults really happened.
grep -Eq 'received, [1-9][0-9]* dropped and [1-9][0-9]* duplicated' "$WORK/simulator.log" \
  || fail "no datagram was dropped and duplicated"
echo "updated in ${UPDATER_SECONDS} s"
