#!/bin/sh
# Compiles the update stand-in with the project's TypeScript and runs it
# (Node 20 cannot run TypeScript itself). The compiled copy goes to
# $HALVOREN_BUILD_DIR/standin/update (default build/).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${HALVOREN_BUILD_DIR:-$root/build}/standin/update
case $out in
  /*) ;;
  *) out="$root/$out" ;;
esac
"$root/node_modules/.bin/tsc" -p "$here/tsconfig.json" --outDir "$out"
# The compiled module is marked as an ES module for Node.
printf '{"type": "module"}\n' >"$out/package.json"
HALVOREN_UPDATE_SOURCE="$here" exec node "$out/main.js"
