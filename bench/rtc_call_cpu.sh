#!/usr/bin/env bash
# Call CPU benchmark (e2e/bench/rtcCallCpu.run.ts says what is measured): a
# connected 640 x 480 video call between two program instances, every
# process of both, against two bare webrtcbin pipelines with the same
# sources and encoders (bench/rtc_call_cpu_bare) in the same run (1.5x
# target). Prints both CPU times and their ratio; never fails on the numbers.
#
# Needs an address other than loopback (libnice leaves loopback out). Run it
# under the ports lock like the other program benchmarks:
#   flock /tmp/halvoren-ports.lock bench/rtc_call_cpu.sh
#
# Usage: bench/rtc_call_cpu.sh [BUILD_DIR]   (default: <repo>/build)
#   SECONDS_MEASURED=10    the measured window, after a 3 s warm-up
#   HALVOREN_BINARY=path   instead of BUILD_DIR/src/halvoren
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
export HALVOREN_BINARY=${HALVOREN_BINARY:-$build/src/halvoren}
export RTC_BARE_BINARY=$build/bench/rtc_call_cpu_bare
for binary in "$HALVOREN_BINARY" "$RTC_BARE_BINARY"; do
  [ -x "$binary" ] || { echo "rtc_call_cpu.sh: no executable at $binary (build it first)" >&2; exit 2; }
done
cd "$repo"
exec npx vitest run -c e2e/bench/vitest.config.ts e2e/bench/rtcCallCpu.run.ts
