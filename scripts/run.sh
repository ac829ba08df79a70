#!/bin/sh
# Builds the program with the local server profile, starts the local
# stand-in servers when they exist, and runs the program against them.
set -eu

cd "$(dirname "$0")/.."
build_dir=${HALVOREN_BUILD_DIR:-build}

sh scripts/build.sh

if [ -f standin/start.sh ]; then
  # The stand-ins get a process group of their own, so that stopping it
  # also stops every server the start script has spawned.
  set -m
  sh standin/start.sh &
  standin_group=$!
  set +m
  trap 'kill -TERM -- "-$standin_group" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM
fi

"./$build_dir/src/halvoren" "$@"
