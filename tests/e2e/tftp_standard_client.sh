#!/usr/bin/env bash
# The gateway's TFTP side against a client we did not write: Debian's tftp (tftp-hpa) writes an
# image into the boot loader and reads it back; a firmware of another type is refused.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.27
command -v tftp >/dev/null || fail "tftp (package tftp-hpa) is not installed"

head -c 26624 /dev/urandom > "$WORK/image.bin"
start_simulator "$ADDRESS" --boot
cd "$WORK"
timeout 20 tftp -m binary "$ADDRESS" 2008 -c put image.bin "write/m=0,b=2,a=0x62000" \
  > tftp-put.log 2>&1 || fail "tftp put failed"
timeout 20 tftp -m binary "$ADDRESS" 2008 -c get "read/m=0,a=0x62000,n=26624" back.bin \
  > tftp-get.log 2>&1 || fail "tftp get failed"
cp "$ORV_BIN/MASTER/FWK-03.sim" "$WORK/FWK-03.sim"
timeout 20 tftp -m binary "$ADDRESS" 2007 -c put FWK-03.sim "write/m=0,b=1,a=0x8000" \
  > tftp-refused.log 2>&1 || true
stop_simulator

flash_holds "$WORK/image.bin" $((0x62000)) || fail "the image is not at 0x62000"
cmp "$WORK/image.bin" "$WORK/back.bin" >/dev/null || fail "what tftp read back differs"
expect_in "$WORK/tftp-refused.log" "firmware FWK-03 is for product type 3"
expect_in "$WORK/simulator.log" "refused: firmware FWK-03"
