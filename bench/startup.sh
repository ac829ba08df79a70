#!/usr/bin/env bash
# Start-up benchmark: the program beside a minimal WebKitGTK window
# (bench/minimal_window.cpp), measured in the same run, runs alternating.
#
# For each run:
#   start-up  time from exec to the line "first-bridge-call" on stderr, i.e.
#             the first message of the page's bridge arriving in native code
#             (the program prints it when HALVOREN_STARTUP_TRACE=1);
#   memory    PSS summed over the process and all its descendants (web,
#             network, GPU processes) 3 s after that line, from
#             /proc/PID/smaps_rollup.
# Prints a table, the medians and their ratios against the 1.3x target.
# Never fails on the numbers; only a missing binary or tool stops it.
#
# Usage: bench/startup.sh [BUILD_DIR]        (default: <repo>/build)
#   RUNS=5                       runs of each program
#   HALVOREN_BINARY=path         instead of BUILD_DIR/src/halvoren
#   MINIMAL_BINARY=path          instead of BUILD_DIR/bench/minimal_window
#   HALVOREN_ARGS="--flag ..."   extra arguments for the program
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
runs=${RUNS:-5}
target=1.3
idle_seconds=3
first_call_timeout=60
halvoren=${HALVOREN_BINARY:-$build/src/halvoren}
minimal=${MINIMAL_BINARY:-$build/bench/minimal_window}

for binary in "$halvoren" "$minimal"; do
  [ -x "$binary" ] || { echo "startup.sh: no executable at $binary (build it first)" >&2; exit 2; }
done

bench_name=startup.sh
# shellcheck source=bench/private_desktop.sh
. "$repo/bench/private_desktop.sh"

descendants() {
  local pid=$1 child
  echo "$pid"
  # shellcheck disable=SC2013  # the file is one line of space-separated ids
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do descendants "$child"; done
}

pss_kb() {
  local pid total=0 kb
  for pid in "$@"; do
    kb=$(awk '/^Pss:/ {print $2; exit}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# measure NAME BINARY [ARGS...]: sets run_ms and run_kb ("-" when the
# program never made its first call).
measure() {
  local name=$1 binary=$2
  shift 2
  local fifo=$root/$name.stderr
  rm -f "$fifo"
  mkfifo "$fifo"
  local start first="" line
  take_time
  start=$now_us
  # setsid: the program leads a session and process group of its own, so
  # the whole run can be ended by that one id.
  HALVOREN_STARTUP_TRACE=1 setsid "$binary" "$@" >>"$root/$name.log" 2>"$fifo" &
  local pid=$!
  local err_fd
  exec {err_fd}<"$fifo"
  while IFS= read -r -t "$first_call_timeout" line <&"$err_fd"; do
    if [ "$line" = "first-bridge-call" ]; then
      take_time
      first=$now_us
      break
    fi
    echo "$line" >>"$root/$name.log"
  done
  # Keep draining its stderr so that the program never blocks on it.
  cat <&"$err_fd" >>"$root/$name.log" &
  local drain=$!
  exec {err_fd}<&-
  run_ms=- run_kb=-
  if [ -n "$first" ]; then
    sleep "$idle_seconds"
    local tree
    tree=$(descendants "$pid")
    run_ms=$(((first - start + 500) / 1000))
    # shellcheck disable=SC2086
    run_kb=$(pss_kb $tree)
  fi
  # End the run: its group first, then any descendant that left the group.
  local members
  members=$(descendants "$pid")
  kill -TERM -- -"$pid" 2>/dev/null || true
  # shellcheck disable=SC2086
  kill -TERM $members 2>/dev/null || true
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 50 ]; do sleep 0.1; waited=$((waited + 1)); done
  # shellcheck disable=SC2086
  kill -KILL -- -"$pid" $members 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  wait "$drain" 2>/dev/null || true
}

webkit_version=$(pkg-config --modversion webkit2gtk-4.1 2>/dev/null || echo "?")
echo "Start-up benchmark: $runs runs each, alternating, under Xvfb $DISPLAY (WebKitGTK $webkit_version)"
echo "  program: $halvoren"
echo "  floor:   $minimal"
echo
printf '%-4s %-16s %18s %20s\n' run program "first call (ms)" "PSS after ${idle_seconds} s (MB)"
: >"$root/halvoren.results"
: >"$root/minimal.results"
for run in $(seq 1 "$runs"); do
  for name in halvoren minimal; do
    if [ "$name" = halvoren ]; then
      # shellcheck disable=SC2086
      measure halvoren "$halvoren" ${HALVOREN_ARGS:-}
      label=halvoren
    else
      measure minimal "$minimal"
      label=minimal_window
    fi
    ms=$run_ms kb=$run_kb
    if [ "$ms" = "-" ]; then
      printf '%-4s %-16s %18s %20s\n' "$run" "$label" "no first call" "-"
    else
      echo "$ms $kb" >>"$root/$name.results"
      printf '%-4s %-16s %18s %20.1f\n' "$run" "$label" "$ms" "$(awk -v kb="$kb" 'BEGIN {print kb / 1024}')"
    fi
  done
done

ratio() {
  awk -v a="$1" -v b="$2" -v t="$target" 'BEGIN {
    if (a == "-" || b == "-" || b == 0) { print "n/a"; exit }
    r = a / b
    printf "%.2fx (%s the %.1fx target)\n", r, (r <= t ? "within" : "above"), t
  }'
}

h_ms=$(cut -d' ' -f1 "$root/halvoren.results" | median)
m_ms=$(cut -d' ' -f1 "$root/minimal.results" | median)
h_kb=$(cut -d' ' -f2 "$root/halvoren.results" | median)
m_kb=$(cut -d' ' -f2 "$root/minimal.results" | median)
mb() { awk -v kb="$1" 'BEGIN {if (kb == "-") print "-"; else printf "%.1f MB", kb / 1024}'; }
ms() { if [ "$1" = "-" ]; then echo "-"; else echo "$1 ms"; fi; }
echo
printf '%-16s %-36s %s\n' "median" "first call" "PSS after ${idle_seconds} s"
printf '%-16s %-36s %s\n' halvoren "$(ms "$h_ms")" "$(mb "$h_kb")"
printf '%-16s %-36s %s\n' minimal_window "$(ms "$m_ms")" "$(mb "$m_kb")"
printf '%-16s %-36s %s\n' "ratio" "$(ratio "$h_ms" "$m_ms")" "$(ratio "$h_kb" "$m_kb")"
