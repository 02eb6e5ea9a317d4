#!/usr/bin/env bash
# A missing, malformed or incomplete Ethernet_Update.xml: a clear message and exit code 2, never
# a crash, and no network traffic.
source "$(dirname "$0")/lib.sh"
make_program_folder

check() {
  local name=$1 text=$2
  run_updater
  [ "$UPDATER_RC" -eq 2 ] || fail "$name: the updater ended with $UPDATER_RC, not 2"
  expect_in "$WORK/updater.log" "$text"
}

check "missing file" "Ethernet_Update.xml\" does not exist."
printf '<Ethernet_Update><Version>1000' > "$WORK/prog/Ethernet_Update.xml"
check "malformed file" "cannot be read"
printf '<Ethernet_Update><Version>1000</Version><Title>t</Title></Ethernet_Update>' \
  > "$WORK/prog/Ethernet_Update.xml"
check "incomplete file" "is incomplete: Ethernet_Update/IP_Address_Dev is missing."
