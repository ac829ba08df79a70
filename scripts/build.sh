#!/bin/sh
# Builds the program with the local server profile into build/ (or
# $HALVOREN_BUILD_DIR): npm packages, the front-end and the native binary.
set -eu

cd "$(dirname "$0")/.."
build_dir=${HALVOREN_BUILD_DIR:-build}

npm ci --no-audit --no-fund
cmake -S . -B "$build_dir" -DHALVOREN_PROFILE=local
cmake --build "$build_dir" -j"$(nproc)"
