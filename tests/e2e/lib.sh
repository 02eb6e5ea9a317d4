# Shared steps of the end-to-end tests. Each test sources this file, works in a temporary folder
# of its own and talks only to its own loopback address.
#
# CTest sets: ORV_BIN (the program folder of the build), ORV_E2E_DATA (tests/e2e/data).
# ORV_E2E_KEEP=1 keeps the temporary folder for a look afterwards.

set -euo pipefail
: "${ORV_BIN:?ORV_BIN must name the program folder of the build}"
: "${ORV_E2E_DATA:?ORV_E2E_DATA must name tests/e2e/data}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orv-e2e.XXXXXX")
SIM_PID=""
UPDATER_RC=0
# Further background processes of a test: each is stopped at exit, before the simulator.
BG_PIDS=()

e2e_cleanup() {
  for pid in "${BG_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$SIM_PID" ]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    SIM_PID=""
  fi
  if [ -z "${ORV_E2E_KEEP:-}" ]; then rm -rf "$WORK"; else echo "kept $WORK"; fi
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/*.log; do
    [ -f "$f" ] || continue
    echo "----- $(basename "$f")" >&2
    cat "$f" >&2
  done
  exit 1
}

# A program folder as the configurator's: the updater and MASTER with the firmware files.
make_program_folder() {
  local updater=${1:-Ethernet_Update}
  mkdir -p "$WORK/prog/MASTER"
  cp "$ORV_BIN/$updater" "$WORK/prog/"
  cp "$ORV_BIN"/MASTER/FWK-0?.sim "$WORK/prog/MASTER/"
}

# A configuration folder from tests/e2e/data/NAME, compiled into bin/bank.bin by orvendal-cli.
make_configuration() {
  local name=$1 type=$2
  mkdir -p "$WORK/PROJECTS"
  cp -r "$ORV_E2E_DATA/$name" "$WORK/PROJECTS/$name"
  CONF="$WORK/PROJECTS/$name"
  "$ORV_BIN/orvendal-cli" compile "$CONF" --product-type "$type" --decimal-separator . \
    > "$WORK/compile.log" 2>&1 || fail "orvendal-cli compile failed"
  [ -s "$CONF/bin/bank.bin" ] || fail "no bin/bank.bin after the compilation"
}

# Ethernet_Update.xml as "Execute update firmware" writes it. FLAGS: CB_Firmware, CB_Read_Firm,
# CB_Conf, CB_Read_Conf as four 0/1 characters.
write_parameters() {
  local type=$1 address=$2 flags=${3:-1111}
  "$ORV_BIN/e2e-helper" params "$WORK/prog" "$type" "$address" "$CONF" "$flags" \
    || fail "cannot write the parameter file"
}

# Starts the simulator on ADDRESS with the remaining arguments and waits until it listens.
start_simulator() {
  local address=$1
  shift
  "$ORV_BIN/gateway-sim" --address "$address" --flash "$WORK/flash.bin" "$@" \
    > "$WORK/simulator.log" 2>&1 &
  SIM_PID=$!
  for _ in $(seq 1 100); do
    grep -q '\] ready$' "$WORK/simulator.log" 2>/dev/null && return 0
    kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator did not start"
    sleep 0.05
  done
  fail "the simulator is not ready after 5 s"
}

stop_simulator() {
  if [ -n "$SIM_PID" ]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    SIM_PID=""
  fi
}

# Runs the updater from its folder, headless, as a script does: --close-on-success ends it when
# the update has succeeded, ORVENDAL_UPDATER_AUTOCLOSE=1 also after a failure (the configurator
# passes neither, and its window stays until the user closes it). UPDATER_RC and
# UPDATER_SECONDS tell how it went.
run_updater() {
  local updater=${1:-Ethernet_Update}
  local start=$SECONDS
  set +e
  QT_QPA_PLATFORM=offscreen ORVENDAL_UPDATER_AUTOCLOSE=1 timeout 90 "$WORK/prog/$updater" \
    --close-on-success > "$WORK/updater.log" 2>&1
  UPDATER_RC=$?
  set -e
  UPDATER_SECONDS=$((SECONDS - start))
}

# FILE is in the simulator's flash at OFFSET (decimal), byte for byte.
flash_holds() {
  local file=$1 offset=$2
  cmp -i "0:$offset" -n "$(stat -c %s "$file")" "$file" "$WORK/flash.bin" >/dev/null 2>&1
}

# A type 4 gateway updated in full: FIRMWARE at 0x8000 and the configuration's bank.bin at 0x62000.
expect_updated_type4() {
  local firmware=$1
  flash_holds "$firmware" $((0x8000)) || fail "the firmware is not at 0x8000"
  flash_holds "$CONF/bin/bank.bin" $((0x62000)) || fail "bank.bin is not at 0x62000"
}

expect_in() {
  local file=$1 text=$2
  grep -qF -- "$text" "$file" || fail "\"$text\" not found in $(basename "$file")"
}
