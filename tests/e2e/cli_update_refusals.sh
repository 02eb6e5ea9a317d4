#!/usr/bin/env bash
# What orvendal-cli update refuses before anything is sent, and the gateway's own refusal:
# a folder that does not compile and a folder without documents (exit 2, the simulator hears
# nothing), a gateway of another product type (exit 1 with its protection message, the flash
# unchanged).
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.41

# expect_refused_unsent NAME WHAT MESSAGE: the update of PROJECTS/NAME ends with 2 and MESSAGE
# before the simulator hears anything; WHAT names the folder in the failures.
expect_refused_unsent() {
  local name=$1 what=$2 message=$3 rc
  set +e
  "$ORV_BIN/orvendal-cli" update "$WORK/PROJECTS/$name" --address "$ADDRESS" --product-type 4 \
    > "$WORK/$name.log" 2>&1
  rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "$what gave $rc, not 2"
  expect_in "$WORK/$name.log" "$message"
  if grep -q "request\|HELLO\|ENTER_BOOT" "$WORK/simulator.log"; then
    fail "something was sent for $what"
  fi
}

mkdir -p "$WORK/PROJECTS/broken" "$WORK/PROJECTS/empty"
printf '<Par_Gen><KNX_ID_DEV>' > "$WORK/PROJECTS/broken/ParGen.xml"
cp -r "$ORV_E2E_DATA/type4" "$WORK/PROJECTS/type4"
start_simulator "$ADDRESS" --product-type 3
cp "$WORK/flash.bin" "$WORK/flash-before.bin"

expect_refused_unsent broken "a folder that does not compile" \
  "cannot compile the configuration"

expect_refused_unsent empty "a folder without documents" \
  "holds none of the documents of product type 4"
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
