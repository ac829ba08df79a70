#!/usr/bin/env bash
# Conversation view benchmark of the real program, under Xvfb driven by
# WebKitWebDriver against the stand-ins (e2e/bench/conversation.run.ts says
# what is timed): opening a cached channel against 50 static rows in the same
# page (100 ms target); a new message and a scroll step with 10,000 messages
# loaded against the newest page (2x target); PSS of all the program's
# processes after paging back through 10,000 messages against the newest
# page (1.25x target). Prints figures; never fails on the numbers.
#
# The stand-ins run on the local profile's fixed ports, so run it under the
# ports lock:  flock /tmp/halvoren-ports.lock bench/conversation_program.sh
#
# Usage: bench/conversation_program.sh [BUILD_DIR]   (default: <repo>/build)
#   RUNS=10                clicks on each cached channel
#   STEPS=12               new messages and scroll steps per phase
#   HISTORY=10000          messages in the long channel
#   IDLE_SECONDS=3         idle time before each memory reading
#   SETTLE_SECONDS=12      then the time before the second reading
#   HALVOREN_BINARY=path   instead of BUILD_DIR/src/halvoren
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
export HALVOREN_BINARY=${HALVOREN_BINARY:-$build/src/halvoren}
[ -x "$HALVOREN_BINARY" ] || { echo "conversation_program.sh: no executable at $HALVOREN_BINARY (build it first)" >&2; exit 2; }
cd "$repo"
exec npx vitest run -c e2e/bench/vitest.config.ts e2e/bench/conversation.run.ts
