#!/bin/sh
# Builds the program with the local server profile into build/ (or
# $HALVOREN_BUILD_DIR): npm packages, the front-end and the native binary.
set -eu

cd "$(dirname "$0")/.."
build_dir=${HALVOREN_BUILD_DIR:-build}

# npm packages only when they are missing or older than the lock file, so a
# second run does not install them all again.
stamp=node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ -n "$(find package-lock.json -newer "$stamp")" ]; then
  npm ci --no-audit --no-fund
fi
cmake -S . -B "$build_dir" -DHALVOREN_PROFILE=local
cmake --build "$build_dir" -j"$(nproc)"
