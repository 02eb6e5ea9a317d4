#!/usr/bin/env bash
# orvendal-cli read-back after an update gives bank.bin back; its decompiled folder compiles to
# the same bytes. A gateway whose configuration has a wrong sum: the bytes are kept as .bad and
# the exit is 1; where no gateway answers, nothing is written.
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.48
SILENT=127.0.0.49

mkdir -p "$WORK/PROJECTS"
cp -r "$ORV_E2E_DATA/type1003" "$WORK/PROJECTS/type1003"
CONF="$WORK/PROJECTS/type1003"
start_simulator "$ADDRESS" --product-type 3
timeout 60 "$ORV_BIN/orvendal-cli" update "$CONF" --address "$ADDRESS" --product-type 1003 \
  > "$WORK/update.log" 2>&1 || fail "the update failed"
(cd "$WORK" && timeout 60 "$ORV_BIN/orvendal-cli" read-back --address "$ADDRESS" \
  --product-type 1003 > "$WORK/read-back.log" 2>&1) || fail "the read-back failed"
cmp "$WORK/bank-$ADDRESS.bin" "$CONF/bin/bank.bin" || fail "the read-back differs from bank.bin"

"$ORV_BIN/orvendal-cli" decompile "$WORK/bank-$ADDRESS.bin" "$WORK/PROJECTS/back" \
  --product-type 1003 > "$WORK/decompile.log" 2>&1 || fail "the decompilation failed"
[ -s "$WORK/PROJECTS/back/ModbusTCPM_SetAccess.xml" ] || fail "no Modbus TCP document"
"$ORV_BIN/orvendal-cli" compile "$WORK/PROJECTS/back" --product-type 1003 -o "$WORK/again.bin" \
  > "$WORK/compile.log" 2>&1 || fail "the decompiled folder does not compile"
cmp "$WORK/again.bin" "$CONF/bin/bank.bin" || fail "the decompiled folder compiles to other bytes"
stop_simulator

# A configuration area whose general parameter block does not add up.
python3 - "$WORK/flash.bin" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(0x5A000 + 57344 + 40)  # the IP address of the general parameter block
    b = f.read(1)
    f.seek(-1, 1)
    f.write(bytes([b[0] ^ 1]))
PY
start_simulator "$ADDRESS" --product-type 3
set +e
timeout 60 "$ORV_BIN/orvendal-cli" read-back --address "$ADDRESS" --product-type 1003 \
  -o "$WORK/damaged.bin" > "$WORK/damaged.log" 2>&1
rc=$?
set -e
stop_simulator
[ "$rc" -eq 1 ] || fail "a wrong sum gave $rc, not 1"
expect_in "$WORK/damaged.log" "the general parameter block's sum is"
[ -s "$WORK/damaged.bin.bad" ] || fail "the bytes were not kept as damaged.bin.bad"
[ ! -e "$WORK/damaged.bin" ] || fail "a damaged image was saved under the name asked for"

set +e
timeout 60 "$ORV_BIN/orvendal-cli" read-back --address "$SILENT" -o "$WORK/silent.bin" \
  > "$WORK/silent.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a silent address gave $rc, not 1"
expect_in "$WORK/silent.log" "no device answers at $SILENT"
[ ! -e "$WORK/silent.bin" ] || fail "something was written for a silent address"
