#!/usr/bin/env bash
# Video conversion benchmark of the real program, under Xvfb driven by
# WebKitWebDriver (e2e/bench/videoDownscale.run.ts says what is timed): the
# page's downscaleVideo of a 10 s 1080p clip against a GStreamer pipeline
# doing the same conversion in the same run (5x target). Prints both times
# and their ratio; never fails on the numbers.
#
# Run it under the ports lock like the other program benchmarks:
#   flock /tmp/halvoren-ports.lock bench/video_downscale_program.sh
#
# Usage: bench/video_downscale_program.sh [BUILD_DIR]   (default: <repo>/build)
#   RUNS=3                 conversions of each kind
#   HALVOREN_BINARY=path   instead of BUILD_DIR/src/halvoren
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
export HALVOREN_BINARY=${HALVOREN_BINARY:-$build/src/halvoren}
[ -x "$HALVOREN_BINARY" ] || { echo "video_downscale_program.sh: no executable at $HALVOREN_BINARY (build it first)" >&2; exit 2; }
command -v gst-launch-1.0 >/dev/null || { echo "video_downscale_program.sh: gst-launch-1.0 is missing" >&2; exit 2; }
cd "$repo"
exec npx vitest run -c e2e/bench/vitest.config.ts e2e/bench/videoDownscale.run.ts
