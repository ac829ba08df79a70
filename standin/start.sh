#!/bin/sh
# Starts the local stand-in servers (auth, API with WebSocket, storage, object
# store, control API, and the update server) on the ports of the local server
# profile and keeps them running until SIGTERM or SIGINT, which stops them all.
set -eu
cd "$(dirname "$0")/.."

sh standin/update/start.sh &
update=$!
node --enable-source-maps --import ./standin/loader/register.js standin/main.ts "$@" &
servers=$!

stop() {
  kill -TERM "$servers" "$update" 2>/dev/null || true
}
trap stop INT TERM
# Whichever way this script ends, the update server goes with it.
trap 'kill -TERM "$update" 2>/dev/null || true' EXIT

# A signal interrupts the first wait; the second one lets the servers finish.
status=0
wait "$servers" || status=$?
wait "$servers" 2>/dev/null || true
exit "$status"
