#!/bin/sh
# Builds the program with the local server profile, starts the local
# stand-in servers when they exist, and runs the program against them once
# every stand-in answers.
#
#   HALVOREN_STANDIN_TIMEOUT  seconds to wait for the stand-ins (default 90)
set -eu

cd "$(dirname "$0")/.."
build_dir=${HALVOREN_BUILD_DIR:-build}

sh scripts/build.sh

standins_ready() {
  node --import ./standin/loader/register.js standin/ready.ts "$@"
}

if [ -f standin/start.sh ]; then
  # Servers of an earlier run (or of a test) would answer in place of ours.
  standins_ready --free || exit 1
  # The stand-ins get a process group of their own, so that stopping it
  # also stops every server the start script has spawned. setsid rather
  # than job control, which a shell without a terminal does not have.
  setsid sh standin/start.sh &
  standin_group=$!
  trap 'kill -TERM "-$standin_group" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM
  # A program started before its servers listen finds no auth server for
  # its first QR code.
  echo "waiting for the stand-in servers..."
  standins_ready --pid "$standin_group" --timeout "${HALVOREN_STANDIN_TIMEOUT:-90}" || exit 1
fi

"./$build_dir/src/halvoren" "$@"
