#!/usr/bin/env bash
# Message content benchmark of the real program, under Xvfb driven by
# WebKitWebDriver against the stand-ins (e2e/bench/content.run.ts says what
# is timed): a click on a cached channel of 50 mixed content messages to its
# rows painted, against a channel of 50 text messages (2x target). Prints
# figures; never fails on the numbers.
#
# The stand-ins run on the local profile's fixed ports, so run it under the
# ports lock:  flock /tmp/halvoren-ports.lock bench/content_program.sh
#
# Usage: bench/content_program.sh [BUILD_DIR]   (default: <repo>/build)
#   RUNS=10                clicks on each channel
#   HALVOREN_BINARY=path   instead of BUILD_DIR/src/halvoren
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
export HALVOREN_BINARY=${HALVOREN_BINARY:-$build/src/halvoren}
[ -x "$HALVOREN_BINARY" ] || { echo "content_program.sh: no executable at $HALVOREN_BINARY (build it first)" >&2; exit 2; }
cd "$repo"
exec npx vitest run -c e2e/bench/vitest.config.ts e2e/bench/content.run.ts
