#!/bin/sh
# Runs one test binary with a throw-away home and XDG folders of its own, so
# native tests never write into the developer's home and parallel test
# cases never share a folder.
set -eu

home=$(mktemp -d "${TMPDIR:-/tmp}/halvoren-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
set +e
"$@"
status=$?
exit "$status"
