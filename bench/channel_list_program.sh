#!/usr/bin/env bash
# Channel list benchmark of the real program: 10,000 group channels against
# 100, seeded in the stand-ins (control API), in one run of the program under
# Xvfb driven by WebKitWebDriver (e2e/bench/channelList.run.ts says what is
# timed). Prints figures and the 10,000 / 100 ratios against the 3x target;
# never fails on the numbers.
#
# The stand-ins run on the local profile's fixed ports, so run it under the
# ports lock:  flock /tmp/halvoren-ports.lock bench/channel_list_program.sh
#
# Usage: bench/channel_list_program.sh [BUILD_DIR]   (default: <repo>/build)
#   RUNS=5                 runs of each size
#   HALVOREN_BINARY=path   instead of BUILD_DIR/src/halvoren
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
export HALVOREN_BINARY=${HALVOREN_BINARY:-$build/src/halvoren}
export RUNS=${RUNS:-5}
[ -x "$HALVOREN_BINARY" ] || { echo "channel_list_program.sh: no executable at $HALVOREN_BINARY (build it first)" >&2; exit 2; }
cd "$repo"
exec npx vitest run -c e2e/bench/vitest.config.ts e2e/bench/channelList.run.ts
