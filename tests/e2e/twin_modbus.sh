#!/usr/bin/env bash
# The twin's Modbus side, checked by a client on libmodbus alone: a type 4 gateway updated by
# orvendal-cli runs its configuration at once; the 720 registers, exception 2 beyond them, the
# status word, writes by functions 6 and 16 and the telegrams they send (logged: no KNX side
# here); the same flash runs again after a restart; SIGTERM stops it cleanly. Then --image with
# its own port and the low-first register order beside it, and the injected delay and loss.
source "$(dirname "$0")/lib.sh"
A=127.0.0.60
B=127.0.0.61
C=127.0.0.62
PROBE="$ORV_BIN/modbus-probe"
LOG="$WORK/simulator.log"

probe() { "$PROBE" "$@" 2>&1; }
words() { wc -w <<<"$1"; }
register() { awk -v n="$(($2 + 1))" '{print $n}' <<<"$1"; }
# Lines of LOG holding TEXT.
count_in_log() { grep -cF -- "$1" "$LOG" || true; }

make_configuration twin 4
start_simulator "$A"
expect_in "$LOG" "no configuration runs"

timeout 60 "$ORV_BIN/orvendal-cli" update "$CONF" --address "$A" --product-type 4 \
  > "$WORK/update.log" 2>&1 || fail "the update failed"
expect_in "$LOG" "configuration runs: 11 KNX objects, Modbus TCP slave on $A:5020"

all=$(probe "$A" 5020 read 0 720) || fail "reading 720 registers: $all"
[ "$(words "$all")" -eq 720 ] || fail "not 720 registers: $all"
[ "$(register "$all" 700)" = "0001" ] || fail "the status word is $(register "$all" 700), not 0001"
input=$(probe "$A" 5020 read 0 720 --input) || fail "function 4: $input"
[ "$input" = "$all" ] || fail "functions 3 and 4 differ"
for range in "0 721" "720 1" "719 2"; do
  set +e
  out=$(probe "$A" 5020 read $range)
  rc=$?
  set -e
  [ "$rc" -eq 3 ] && grep -q "Illegal data address" <<<"$out" || fail "read $range: $rc $out"
done

# Several clients at once: each gets the whole area.
clients=()
for i in 1 2 3 4; do
  "$PROBE" "$A" 5020 read 0 720 > "$WORK/parallel-$i.out" 2>&1 &
  clients+=($!)
done
for pid in "${clients[@]}"; do wait "$pid" || true; done
for i in 1 2 3 4; do
  [ "$(cat "$WORK/parallel-$i.out")" = "$all" ] || fail "client $i of four read something else"
done

# Function 16 over two objects: one telegram each, the Swap16 one swapped.
probe "$A" 5020 write 0 0x1234 0x5566 0x7788 > /dev/null || fail "function 16 failed"
[ "$(probe "$A" 5020 read 0 3)" = "1234 5566 7788" ] || fail "the registers do not read back"
expect_in "$LOG" "GroupValueWrite 1.1.77 -> 4/0/1: 12 34 (no KNX side)"
expect_in "$LOG" "GroupValueWrite 1.1.77 -> 4/0/2: 66 55 88 77 (no KNX side)"
# Function 6: bit 3 of byte 26, in the short form; the same value again sends nothing.
probe "$A" 5020 write 13 0x0800 > /dev/null || fail "function 6 failed"
probe "$A" 5020 write 13 0x0800 > /dev/null || fail "function 6 failed"
[ "$(count_in_log "-> 4/0/9: short 01")" -eq 1 ] || fail "not one telegram for the bit"
# 215 with the factor 10 is 21.5 on the bus.
probe "$A" 5020 write 12 215 > /dev/null || fail "function 6 failed"
expect_in "$LOG" "GroupValueWrite 1.1.77 -> 4/0/8: 0C 33"
# The polled objects: a read every 200 ms, a write every 300 ms with their own source.
sleep 0.5
expect_in "$LOG" "GroupValueRead 1.1.77 -> 4/0/10: (none)"
expect_in "$LOG" "GroupValueWrite 1.1.78 -> 4/0/11: 00"

# Restarted on the same flash: the configuration runs again, with a fresh area.
kill -TERM "$SIM_PID"
set +e
wait "$SIM_PID"
rc=$?
set -e
SIM_PID=""
[ "$rc" -eq 0 ] || fail "SIGTERM ended the simulator with $rc"
expect_in "$LOG" "configuration stopped:"
start_simulator "$A"
expect_in "$LOG" "configuration runs: 11 KNX objects"
[ "$(probe "$A" 5020 read 0 3)" = "0000 0000 0000" ] || fail "the area is not fresh"

# --image beside it: its own port, low byte first; and both answer at once.
"$ORV_BIN/gateway-sim" --image "$CONF/bin/bank.bin" --address "$B" --modbus-port 15020 \
  --register-order low-first > "$WORK/image.log" 2>&1 &
BG_PIDS+=($!)
"$ORV_BIN/gateway-sim" --image "$CONF/bin/bank.bin" --address "$C" --modbus-delay 300 \
  --modbus-drop 0 > "$WORK/delay.log" 2>&1 &
BG_PIDS+=($!)
for f in image delay; do
  for _ in $(seq 1 100); do
    grep -q '\] ready$' "$WORK/$f.log" 2>/dev/null && break
    sleep 0.05
  done
  grep -q '\] ready$' "$WORK/$f.log" || fail "the --image twin ($f) is not ready"
done
probe "$B" 15020 write 0 0x1234 > /dev/null || fail "function 6 on the low-first twin"
grep -qF -- "-> 4/0/1: 34 12 (no KNX side)" "$WORK/image.log" || fail "low-first: not 34 12"
[ "$(probe "$A" 5020 read 0 1)" = "0000" ] || fail "the twins share an area"
start=$(date +%s%N)
probe "$C" 5020 read 0 1 > /dev/null || fail "the delayed twin does not answer"
elapsed=$((($(date +%s%N) - start) / 1000000))
[ "$elapsed" -ge 300 ] || fail "the answer came after $elapsed ms, not 300"

# An answer dropped: the client hears nothing, but the write is carried out.
stop_simulator
start_simulator "$A" --modbus-drop 1
set +e
out=$(probe --timeout 300 "$A" 5020 write 0 0x4242)
rc=$?
set -e
[ "$rc" -eq 4 ] || fail "a dropped answer gave $rc: $out"
expect_in "$LOG" "GroupValueWrite 1.1.77 -> 4/0/1: 42 42"
echo "twin_modbus: ok"
