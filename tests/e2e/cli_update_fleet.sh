#!/usr/bin/env bash
# A fleet of six simulated gateways updated three at a time: the one of product type 3 refuses
# the type-4 update with its protection code while the five others are updated; the log records
# each gateway as it ends, and --resume then skips the five.
source "$(dirname "$0")/lib.sh"
ADDRESSES=(127.0.0.42 127.0.0.43 127.0.0.44 127.0.0.45 127.0.0.46 127.0.0.47)
WRONG=127.0.0.45


mkdir -p "$WORK/site"
: > "$WORK/site/fleet.csv"
echo "# folder, address, options" >> "$WORK/site/fleet.csv"
for a in "${ADDRESSES[@]}"; do
  type=4
  [ "$a" = "$WRONG" ] && type=3
  "$ORV_BIN/gateway-sim" --address "$a" --flash "$WORK/flash-$a.bin" --product-type "$type" \
    > "$WORK/simulator-$a.log" 2>&1 &
  BG_PIDS+=($!)
  cp -r "$ORV_E2E_DATA/type4" "$WORK/site/gw-$a"
  echo "gw-$a, $a, product-type=4" >> "$WORK/site/fleet.csv"
done
for a in "${ADDRESSES[@]}"; do
  for _ in $(seq 1 100); do
    grep -q '\] ready$' "$WORK/simulator-$a.log" 2>/dev/null && break
    sleep 0.05
  done
  grep -q '\] ready$' "$WORK/simulator-$a.log" || fail "the simulator at $a is not ready"
done

set +e
timeout 100 "$ORV_BIN/orvendal-cli" update --fleet "$WORK/site/fleet.csv" --jobs 3 \
  --log "$WORK/run1.jsonl" > "$WORK/fleet1.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "the fleet ended with $rc, not 1"
for a in "${ADDRESSES[@]}"; do
  if [ "$a" = "$WRONG" ]; then
    grep -Eq "^$a \(gw-$a\) +failed .*protection code 0x104 refused" "$WORK/fleet1.log" \
      || fail "the table does not show $a failed with its protection message"
  else
    grep -Eq "^$a \(gw-$a\) +updated " "$WORK/fleet1.log" \
      || fail "the table does not show $a updated"
    cmp -i "0:$((0x62000))" -n "$(stat -c %s "$WORK/site/gw-$a/bin/bank.bin")" \
      "$WORK/site/gw-$a/bin/bank.bin" "$WORK/flash-$a.bin" >/dev/null \
      || fail "bank.bin is not in the flash of $a"
  fi
done
[ "$(wc -l < "$WORK/run1.jsonl")" -eq 6 ] || fail "the log holds not one line per gateway"
[ "$(grep -c '"result":"updated"' "$WORK/run1.jsonl")" -eq 5 ] || fail "the log does not record five updates"
# At most three gateways at once: no fourth one starts before one has ended.
awk '/: starting$/ {n++; if (n > max) max = n} / (updated|failed)(: |$)/ {n--} END {exit !(max <= 3 && max >= 2)}' \
  "$WORK/fleet1.log" || fail "the jobs did not run two or three at a time"

set +e
timeout 60 "$ORV_BIN/orvendal-cli" update --fleet "$WORK/site/fleet.csv" --jobs 3 \
  --resume "$WORK/run1.jsonl" --log "$WORK/run2.jsonl" > "$WORK/fleet2.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "the resumed fleet ended with $rc, not 1"
[ "$(grep -Ec '^127\.0\.0\.[0-9]+ \(gw-[0-9.]+\) +skipped' "$WORK/fleet2.log")" -eq 5 ] \
  || fail "the resumed run did not skip the five updated gateways"
grep -Eq "^$WRONG \(gw-$WRONG\) +failed" "$WORK/fleet2.log" || fail "the sixth was not tried again"
[ "$(wc -l < "$WORK/run2.jsonl")" -eq 1 ] || fail "the second log holds more than the sixth"
