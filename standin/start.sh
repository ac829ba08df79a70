#!/bin/sh
# Starts the local stand-in servers (auth, API with WebSocket, storage, object
# store, control API) on the ports of the local server profile and keeps them
# running until SIGTERM or SIGINT, which stops them all.
set -eu
cd "$(dirname "$0")/.."
exec node --enable-source-maps --import ./standin/loader/register.js standin/main.ts "$@"
