#!/usr/bin/env bash
# Navigation benchmark of the real program, under Xvfb driven by
# WebKitWebDriver against the stand-ins (e2e/bench/navigation.run.ts says
# what is timed): the sidebar with 10,000 friends and channels against 50 of
# each, in one run. Prints, beside the 50 run: tab click to rows painted
# (1.5x target), PSS of all the program's processes (+40 MB target), and the
# frame gaps while a six-letter query is typed at one key per 100 ms into the
# chats and contacts boxes (p95 1.2x target, no gap over 50 ms). Never fails
# on the numbers.
#
# The stand-ins run on the local profile's fixed ports, so run it under the
# ports lock:  flock /tmp/halvoren-ports.lock bench/navigation_program.sh
#
# Usage: bench/navigation_program.sh [BUILD_DIR]   (default: <repo>/build)
#   RUNS=10                clicks on each tab per size
#   TYPING_RUNS=3          typed queries per tab per size
#   SIZES="50 10000"       the sizes, in the order run (the smallest is the baseline)
#   CHATS_QUERY=groups     the query typed into the chats box (six letters)
#   CONTACTS_QUERY=friend  the query typed into the contacts box
#   IDLE_SECONDS=3         idle time before the memory reading
#   SETTLE_SECONDS=12      then the time before the reading that counts
#   HALVOREN_BINARY=path   instead of BUILD_DIR/src/halvoren
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
export HALVOREN_BINARY=${HALVOREN_BINARY:-$build/src/halvoren}
[ -x "$HALVOREN_BINARY" ] || { echo "navigation_program.sh: no executable at $HALVOREN_BINARY (build it first)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "navigation_program.sh: xdotool is not installed" >&2; exit 2; }
cd "$repo"
exec npx vitest run -c e2e/bench/vitest.config.ts e2e/bench/navigation.run.ts
