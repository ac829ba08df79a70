#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked login
# keyring, so Secret Service tests never touch the developer's own keyring.
set -eu
if [ -z "${HALVOREN_IN_TEST_BUS:-}" ]; then
  export HALVOREN_IN_TEST_BUS=1
  exec dbus-run-session -- sh "$0" "$@"
fi
home=$(mktemp -d)
trap 'kill "${keyring_pid:-0}" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf '' | gnome-keyring-daemon --unlock --components=secrets)"
keyring_pid=${GNOME_KEYRING_PID:-}
"$@"
