#!/bin/sh
# Runs a command where ICE can work. libnice leaves loopback out, so the
# real-time tests need an address on another interface; a machine with none
# (a bare CI container) gets a private network namespace with a veth pair
# instead, when it may make one (root and unshare). Otherwise the command
# runs as it is, and those tests skip themselves.
set -u

has_address() {
  ip -o -4 addr show up 2>/dev/null | awk '$2 != "lo" { found = 1 } END { exit !found }'
}

if has_address || [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null 2>&1; then
  exec "$@"
fi

# Inside the namespace: loopback for the stand-ins, one veth end with an
# address for ICE. The command and its arguments pass through as "$@".
exec unshare -n sh -c '
  ip link set lo up &&
  ip link add halvoren-ice0 type veth peer name halvoren-ice1 &&
  ip addr add 10.203.0.1/24 dev halvoren-ice0 &&
  ip link set halvoren-ice0 up &&
  ip link set halvoren-ice1 up ||
  echo "with-ice-network.sh: no veth pair; the real-time tests will skip" >&2
  exec "$@"
' with-ice-network "$@"
