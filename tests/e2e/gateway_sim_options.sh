#!/usr/bin/env bash
# The simulator's command line: a word it cannot use stops it with exit 2 and says why before it
# opens any socket; --help prints the options.
source "$(dirname "$0")/lib.sh"

# expect_usage_error WORDS... -- MESSAGE
expect_usage_error() {
  local words=() message
  while [ "$1" != "--" ]; do words+=("$1"); shift; done
  message=$2
  local rc=0
  "$ORV_BIN/gateway-sim" "${words[@]}" > "$WORK/out.log" 2> "$WORK/err.log" || rc=$?
  [ "$rc" -eq 2 ] || fail "gateway-sim ${words[*]} ended with $rc, not 2"
  grep -qF -- "$message" "$WORK/err.log" || fail "gateway-sim ${words[*]}: no \"$message\""
  grep -qF "usage: gateway-sim" "$WORK/err.log" || fail "gateway-sim ${words[*]}: no usage text"
  [ ! -e "$WORK/flash.bin" ] || fail "gateway-sim ${words[*]} made its flash file"
}

F="$WORK/flash.bin"
expect_usage_error -- "gateway-sim: one of --flash FILE and --image FILE is required"
expect_usage_error --flash "$F" --image "$WORK/image.bin" -- "one of --flash FILE and --image FILE"
expect_usage_error --flash "$F" --bogus -- "gateway-sim: unknown option \"--bogus\""
expect_usage_error --flash "$F" --seed -- "gateway-sim: --seed needs a value"
expect_usage_error --flash "$F" --drop 0.1 --drop=0.2 -- "gateway-sim: --drop is given twice"
expect_usage_error --flash "$F" stray -- "gateway-sim: unexpected argument \"stray\""
expect_usage_error --flash "$F" --verbose=1 -- "unknown option \"--verbose=1\""
expect_usage_error --flash -- "gateway-sim: --flash needs a FILE"

# A value of the wrong kind is named with the option.
rc=0
"$ORV_BIN/gateway-sim" --flash "$F" --address=127.0.0.300 2> "$WORK/err.log" || rc=$?
[ "$rc" -eq 2 ] || fail "a bad address ended with $rc, not 2"
grep -qF -- '--address "127.0.0.300" is not an IPv4 address' "$WORK/err.log" \
  || fail "no message about the address"
for case in '--register-order|middle|is not high-first or low-first' \
  '--modbus-drop|2|is not a probability from 0 to 1' '--modbus-port|0|is not a port' \
  '--modbus-delay|x|is not a delay from 0 to 60000 ms' '--knx|knx.example|is not HOST or HOST:PORT' \
  '--knx|127.0.0.1:0|is not HOST or HOST:PORT'; do
  IFS='|' read -r option value message <<<"$case"
  rc=0
  "$ORV_BIN/gateway-sim" --flash "$F" "$option" "$value" 2> "$WORK/err.log" || rc=$?
  [ "$rc" -eq 2 ] || fail "$option $value ended with $rc, not 2"
  grep -qF -- "$option \"$value\" $message" "$WORK/err.log" || fail "no message about $option"
done

"$ORV_BIN/gateway-sim" --help > "$WORK/help.log" || fail "--help did not end with 0"
grep -qF -- "--flash FILE" "$WORK/help.log" || fail "--help does not list --flash"
grep -qF -- "--version" "$WORK/help.log" || fail "--help does not list --version"
grep -qF -- "--image FILE" "$WORK/help.log" || fail "--help does not list --image"

expect_usage_error --flash "$F" --knx-drop 0.5 -- "--knx-drop and --knx-heartbeat need --knx"

# --image: a file that is not a type 4 image is refused before anything listens.
head -c 100 /dev/zero > "$WORK/short.bin"
rc=0
"$ORV_BIN/gateway-sim" --image "$WORK/short.bin" 2> "$WORK/err.log" || rc=$?
[ "$rc" -eq 1 ] || fail "a short image ended with $rc, not 1"
grep -qF "is not a type 4 device image (26624 bytes)" "$WORK/err.log" || fail "no message about the image"
echo "usage errors and help as expected"
