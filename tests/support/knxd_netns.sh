#!/usr/bin/env bash
# Runs a command in a private network namespace that has only loopback, with knxd (dummy bus,
# KNXnet/IP tunnelling server) listening on 127.0.0.1. knxd joins the KNX multicast group even when
# it only tunnels, and routing sends multicast: in the namespace no datagram can leave the machine.
#
#   tests/support/knxd_netns.sh [--port P] -- COMMAND [ARG...]
#
# The command finds the server in its environment:
#   ORV_KNXD_HOST=127.0.0.1  ORV_KNXD_PORT=P (default 3671)
#   ORV_KNXD_SOCKET=<unix socket of knxd, for knxtool: knxtool groupswrite local:$ORV_KNXD_SOCKET ...>
#   ORV_KNXD_CTL="<this script> ctl"   `$ORV_KNXD_CTL stop|start|restart` stops and starts knxd
#   ORV_NETNS=1
# and its exit status is the script's. Exit status 77 (a skip for CTest) with the reason on
# stderr where knxd is not installed or no namespace can be made (not root, no unshare).
set -euo pipefail

self=$(readlink -f "$0")

knxd_start() {
  knxd "$ORV_KNXD_DIR/knxd.ini" >>"$ORV_KNXD_DIR/knxd.log" 2>&1 &
  echo $! >"$ORV_KNXD_DIR/knxd.pid"
  # Up when its UDP port and its socket are there.
  for _ in $(seq 1 100); do
    if [ -S "$ORV_KNXD_SOCKET" ] && ss -Huan "sport = :$ORV_KNXD_PORT" | grep -q .; then
      return 0
    fi
    if ! kill -0 "$(cat "$ORV_KNXD_DIR/knxd.pid")" 2>/dev/null; then break; fi
    sleep 0.05
  done
  echo "knxd_netns: knxd did not start; its log:" >&2
  cat "$ORV_KNXD_DIR/knxd.log" >&2
  return 1
}

knxd_stop() {
  local pid
  pid=$(cat "$ORV_KNXD_DIR/knxd.pid" 2>/dev/null || true)
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$ORV_KNXD_DIR/knxd.pid" "$ORV_KNXD_SOCKET"
}

if [ "${1:-}" = "ctl" ]; then
  [ "${ORV_NETNS:-}" = 1 ] || { echo "knxd_netns ctl: only inside the namespace" >&2; exit 2; }
  case "${2:-}" in
    stop) knxd_stop ;;
    start) knxd_start ;;
    restart) knxd_stop; knxd_start ;;
    *) echo "knxd_netns ctl: stop, start or restart" >&2; exit 2 ;;
  esac
  exit 0
fi

port=3671
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "knxd_netns: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: knxd_netns.sh [--port P] -- COMMAND [ARG...]" >&2; exit 2; }

if [ "${ORV_NETNS_INSIDE:-}" != 1 ]; then
  command -v knxd >/dev/null || { echo "SKIP: knxd is not installed (Debian package knxd; scripts/install-deps)" >&2; exit 77; }
  command -v unshare >/dev/null || { echo "SKIP: unshare is not installed (util-linux)" >&2; exit 77; }
  if ! unshare --net true 2>/dev/null; then
    echo "SKIP: no private network namespace can be made here (unshare --net needs root)" >&2
    exit 77
  fi
  ORV_NETNS_INSIDE=1 exec unshare --net -- "$self" --port "$port" -- "$@"
fi

# ---- inside the namespace ------------------------------------------------------------------------
ip link set lo up
# knxd looks up the route of the default interface to find its own address: loopback it is.
ip route add default dev lo src 127.0.0.1
# Routing tests send multicast: loopback carries it.
ip link set lo multicast on
others=$(ip -o link show | awk -F': ' '{print $2}' | grep -vx lo || true)
if [ -n "$others" ]; then
  echo "knxd_netns: the namespace has interfaces besides loopback: $others" >&2
  exit 1
fi

ORV_KNXD_DIR=$(mktemp -d /tmp/orv-knxd.XXXXXX)
export ORV_KNXD_DIR ORV_KNXD_HOST=127.0.0.1 ORV_KNXD_PORT=$port ORV_KNXD_SOCKET="$ORV_KNXD_DIR/knxd.sock"
export ORV_KNXD_CTL="$self ctl" ORV_NETNS=1
trap 'knxd_stop; rm -rf "$ORV_KNXD_DIR"' EXIT

# knxd's address 0.0.1; tunnels get 0.0.2 to 0.0.61.
cat >"$ORV_KNXD_DIR/knxd.ini" <<EOF
[main]
addr = 0.0.1
client-addrs = 0.0.2:60
connections = server,unix,bus
[server]
server = ets_router
tunnel = tunnel
port = $port
[unix]
server = knxd_unix
path = $ORV_KNXD_SOCKET
[bus]
driver = dummy
EOF
knxd_start
set +e
"$@"
status=$?
set -e
exit $status
