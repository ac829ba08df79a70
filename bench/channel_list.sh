#!/bin/sh
# Chats-tab benchmark in Debian's Chromium (no program, no stand-ins): the
# list handed 100 against 10,000 conversations until painted, and a
# conversation moved to the top until painted. See
# e2e/screens/bench/channelList.ts for what is measured.
#
# Usage: bench/channel_list.sh        RUNS=7   runs per size
set -eu
cd "$(dirname "$0")/.."
exec node --import ./standin/loader/register.js e2e/screens/bench/channelList.ts
