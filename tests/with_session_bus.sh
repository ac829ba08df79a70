#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked login
# keyring, so Secret Service tests never touch the developer's own keyring.
#
# The throw-away home is set before the bus starts: services the bus
# activates inherit its environment, so even an activated keyring daemon
# could only ever see the temporary home.
set -eu

if [ -z "${HALVOREN_IN_TEST_BUS:-}" ]; then
  home=$(mktemp -d "${TMPDIR:-/tmp}/halvoren-bus.XXXXXX")
  export HALVOREN_IN_TEST_BUS=1
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
  export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
  mkdir -p "$XDG_RUNTIME_DIR" "$home/services" && chmod 700 "$XDG_RUNTIME_DIR"
  # The bus reads only this (empty) service folder: the default session
  # configuration would also activate whatever the machine has installed,
  # so a desktop's notification daemon or file manager would answer in the
  # place of the test's own stand-in, or of no service at all. The keyring
  # below is started by hand for the same reason.
  cat >"$home/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=$home</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$home/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  set +e
  dbus-run-session --config-file="$home/bus.conf" -- sh "$0" "$@"
  status=$?
  rm -rf "$home"
  exit "$status"
fi

# The daemon reads the login keyring's password from stdin, up to a line
# end: an empty line creates (or unlocks) "login" with an empty password.
# Without the line end it asks a graphical prompter instead, and no login
# keyring appears.
# --foreground keeps it our child, so it can be stopped by its own id.
log="$HOME/keyring.log"
printf '\n' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
keyring_pid=$!
trap 'kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true' EXIT

fail() {
  echo "with_session_bus.sh: $1" >&2
  cat "$log" >&2
  exit 1
}

call() {
  gdbus call --session --dest org.freedesktop.secrets --object-path "$@" 2>/dev/null
}

# Ready means: the daemon owns the Secret Service name, the default alias
# names a collection, and that collection is unlocked.
tries=0
until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; do
  kill -0 "$keyring_pid" 2>/dev/null || fail "gnome-keyring-daemon exited"
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || fail "gnome-keyring-daemon did not take the Secret Service name"
  sleep 0.1
done
collection=$(call /org/freedesktop/secrets --method org.freedesktop.Secret.Service.ReadAlias default |
  sed -n "s/^(objectpath '\(.*\)',)$/\1/p")
[ -n "$collection" ] && [ "$collection" != "/" ] || fail "no default keyring collection"
call "$collection" --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked |
  grep -q '<false>' || fail "the default keyring collection is locked"

"$@"
