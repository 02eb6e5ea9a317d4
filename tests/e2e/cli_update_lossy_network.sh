#!/usr/bin/env bash
# orvendal-cli update, without any window, while the gateway loses 10 % and duplicates 5 % of what
# it receives: the firmware and the compiled configuration arrive whole, one log line per step.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.40

mkdir -p "$WORK/PROJECTS"
cp -r "$ORV_E2E_DATA/type4" "$WORK/PROJECTS/type4"
CONF="$WORK/PROJECTS/type4"
start_simulator "$ADDRESS" --drop 0.1 --duplicate 0.05 --seed 40
set +e
timeout 90 "$ORV_BIN/orvendal-cli" update "$CONF" --address "$ADDRESS" --product-type 4 \
  > "$WORK/update.log" 2>&1
rc=$?
set -e
stop_simulator

[ "$rc" -eq 0 ] || fail "orvendal-cli update ended with $rc"
[ -s "$CONF/bin/bank.bin" ] || fail "the folder was not compiled into bin/bank.bin"
expect_updated_type4 "$ORV_BIN/MASTER/FWK-04.sim"
expect_in "$WORK/update.log" "read-back identical"
expect_in "$WORK/update.log" "$ADDRESS: updated in"
grep -Eq 'received, [1-9][0-9]* dropped and [1-9][0-9]* duplicated' "$WORK/simulator.log" \
  || fail "no datagram was dropped and duplicated"
