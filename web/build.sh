#!/bin/sh
# Builds the front-end into dist/ (run by the CMake build from the repository
# root, with HALVOREN_PROFILE in the environment). Installs the npm packages
# first when they are missing or older than package-lock.json. Prints nothing
# on success; on failure it prints the output of the step that failed.
set -eu

cd "$(dirname "$0")/.."

log=$(mktemp "${TMPDIR:-/tmp}/halvoren-web.XXXXXX")
trap 'rm -f "$log"' EXIT

quiet() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "web/build.sh: '$*' failed" >&2
    exit 1
  fi
}

stamp=node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ -n "$(find package-lock.json -newer "$stamp")" ]; then
  quiet npm ci --no-audit --no-fund
fi
quiet npx vite build
