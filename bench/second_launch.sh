#!/usr/bin/env bash
# Second-launch benchmark: with the program running hidden, how long a
# second launch takes from exec to its exit (it hands over to the running
# instance through D-Bus, which reveals its window). Beside it, measured in
# the same run, the floor of any second launch: a fresh process making one
# D-Bus call (gdbus) to the running instance's bus name.
# Prints each run and the medians. Never fails on the numbers.
#
# Usage: bench/second_launch.sh [BUILD_DIR]        (default: <repo>/build)
#   RUNS=10                      second launches
#   HALVOREN_BINARY=path         instead of BUILD_DIR/src/halvoren
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
runs=${RUNS:-10}
halvoren=${HALVOREN_BINARY:-$build/src/halvoren}
bench_name=second_launch.sh
[ -x "$halvoren" ] || { echo "$bench_name: no executable at $halvoren (build it first)" >&2; exit 2; }
command -v gdbus >/dev/null || { echo "$bench_name: gdbus is not installed" >&2; exit 2; }

# shellcheck source=bench/private_desktop.sh
. "$repo/bench/private_desktop.sh"

fifo=$root/first.stderr
mkfifo "$fifo"
HALVOREN_STARTUP_TRACE=1 setsid "$halvoren" --hidden >"$root/first.log" 2>"$fifo" &
first_pid=$!
service_pids+=("$first_pid")
exec {err_fd}<"$fifo"
ready=""
while IFS= read -r -t 60 line <&"$err_fd"; do
  [ "$line" = "first-bridge-call" ] && { ready=1; break; }
done
cat <&"$err_fd" >>"$root/first.log" &
service_pids+=("$!")
[ -n "$ready" ] || { echo "$bench_name: the first instance never made its first bridge call" >&2; exit 2; }

# The instance's bus name: the one name on the bus that ends in ".SingleInstance".
bus_name=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.ListNames | grep -o "'[^']*\.SingleInstance'" | tr -d "'" | head -n1)
[ -n "$bus_name" ] || { echo "$bench_name: the running instance owns no single-instance name" >&2; exit 2; }

timed() {
  local start
  take_time
  start=$now_us
  "$@" >/dev/null 2>&1 || echo "$bench_name: '$*' failed" >&2
  take_time
  echo $(((now_us - start + 500) / 1000))
}

echo "Second-launch benchmark: $runs runs, under Xvfb $DISPLAY"
echo "  program: $halvoren"
echo
printf '%-4s %22s %26s\n' run "second launch (ms)" "one D-Bus call, gdbus (ms)"
: >"$root/launch.results"
: >"$root/floor.results"
for run in $(seq 1 "$runs"); do
  launch=$(timed "$halvoren")
  floor=$(timed gdbus call --session --dest "$bus_name" --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.Peer.Ping)
  echo "$launch" >>"$root/launch.results"
  echo "$floor" >>"$root/floor.results"
  printf '%-4s %22s %26s\n' "$run" "$launch" "$floor"
done
echo
printf '%-12s %22s %26s\n' median "$(median <"$root/launch.results")" "$(median <"$root/floor.results")"
