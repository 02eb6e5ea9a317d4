#!/usr/bin/env bash
# What orvendal-cli update refuses before anything is sent, and the gateway's own refusal:
# a folder that does not compile and a folder without documents (exit 2, the simulator hears
# nothing), a gateway of another product type (exit 1 with its protection message, the flash
# unchanged).
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.41

mkdir -p "$WORK/PROJECTS/broken" "$WORK/PROJECTS/empty"
printf '<Par_Gen><KNX_ID_DEV>' > "$WORK/PROJECTS/broken/ParGen.xml"
cp -r "$ORV_E2E_DATA/type4" "$WORK/PROJECTS/type4"
start_simulator "$ADDRESS" --product-type 3
cp "$WORK/flash.bin" "$WORK/flash-before.bin"

set +e
"$ORV_BIN/orvendal-cli" update "$WORK/PROJECTS/broken" --address "$ADDRESS" --product-type 4 \
  > "$WORK/broken.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a folder that does not compile gave $rc, not 2"
expect_in "$WORK/broken.log" "cannot compile the configuration"
if grep -q "request\|HELLO\|ENTER_BOOT" "$WORK/simulator.log"; then
  fail "something was sent for a folder that does not compile"
fi

set +e
"$ORV_BIN/orvendal-cli" update "$WORK/PROJECTS/empty" --address "$ADDRESS" --product-type 4 \
  > "$WORK/empty.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a folder without documents gave $rc, not 2"
expect_in "$WORK/empty.log" "holds none of the documents of product type 4"
if grep -q "request\|HELLO\|ENTER_BOOT" "$WORK/simulator.log"; then
  fail "something was sent for a folder without documents"
fi
[ ! -e "$WORK/PROJECTS/empty/bin" ] || fail "an image was written for a folder without documents"

set +e
timeout 60 "$ORV_BIN/orvendal-cli" update "$WORK/PROJECTS/type4" --address "$ADDRESS" \
  --product-type 4 > "$WORK/wrong.log" 2>&1
rc=$?
set -e
stop_simulator
[ "$rc" -eq 1 ] || fail "a gateway of another type gave $rc, not 1"
expect_in "$WORK/wrong.log" "the gateway refused the update: protection code 0x104 refused"
cmp "$WORK/flash-before.bin" "$WORK/flash.bin" >/dev/null || fail "the flash changed"
