#!/usr/bin/env bash
# orvendal-cli diff against a gateway: after an update the folder and the gateway agree (exit 0,
# nothing printed); after one change in the folder, exactly that change is reported (exit 1);
# a gateway that does not answer cannot be read (exit 2).
source "$(dirname "$0")/lib.sh"
ADDRESS=127.0.0.87
SILENT=127.0.0.88

mkdir -p "$WORK/PROJECTS"
cp -r "$ORV_E2E_DATA/type4" "$WORK/PROJECTS/type4"
CONF="$WORK/PROJECTS/type4"
start_simulator "$ADDRESS"
timeout 60 "$ORV_BIN/orvendal-cli" update "$CONF" --address "$ADDRESS" --no-firmware \
  > "$WORK/update.log" 2>&1 || fail "the update failed"

timeout 60 "$ORV_BIN/orvendal-cli" diff "$CONF" --address "$ADDRESS" \
  > "$WORK/same.out" 2> "$WORK/same.log" || fail "the updated gateway differs from its folder"
[ ! -s "$WORK/same.out" ] || fail "differences after the update: $(cat "$WORK/same.out")"

# One change: the priority of the first object.
python3 - "$CONF/KNX_SetAccess.xml" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
first = text.index("<row ")
m = re.compile(r'Priority="([^"]*)"').search(text, first)
new = "Urgent" if m.group(1) != "Urgent" else "System"
open(path + ".old", "w").write(m.group(1) + " " + new + "\n")
text = text[:m.start(1)] + new + text[m.end(1):]
open(path, "w", encoding="utf-8").write(text)
PY
read -r OLD NEW < "$CONF/KNX_SetAccess.xml.old"
set +e
timeout 60 "$ORV_BIN/orvendal-cli" diff --address "$ADDRESS" "$CONF" > "$WORK/changed.out" \
  2> "$WORK/changed.log"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a changed folder gave $rc, not 1"
[ "$(wc -l < "$WORK/changed.out")" -eq 1 ] || fail "not exactly one difference: $(cat "$WORK/changed.out")"
grep -q "(row 1): Priority: $OLD → $NEW\$" "$WORK/changed.out" \
  || fail "not the change made: $(cat "$WORK/changed.out")"

# The same as JSON, and the image read back against the folder.
set +e
timeout 60 "$ORV_BIN/orvendal-cli" diff --address "$ADDRESS" "$CONF" --json > "$WORK/changed.json" \
  2>> "$WORK/changed.log"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "--json gave $rc, not 1"
python3 - "$WORK/changed.json" "$OLD" "$NEW" <<'PY' || fail "the JSON is not the change"
import json, sys
j = json.load(open(sys.argv[1]))
assert j["a"]["kind"] == "gateway" and j["b"]["kind"] == "folder", j
assert j["same_behaviour"] is False
(d,) = j["differences"]
assert d["kind"] == "changed" and d["window"] == "knx" and d["field"] == "Priority", d
assert (d["a"], d["b"], d["row_a"], d["row_b"]) == (sys.argv[2], sys.argv[3], 1, 1), d
PY
stop_simulator

set +e
timeout 60 "$ORV_BIN/orvendal-cli" diff "$CONF" --address "$SILENT" > "$WORK/silent.out" \
  2> "$WORK/silent.log"
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a silent gateway gave $rc, not 2"
expect_in "$WORK/silent.log" "$SILENT"
