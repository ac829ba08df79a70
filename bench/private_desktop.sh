# Sourced by the benchmarks (bash): a private desktop for the programs they
# measure. Sets up a throw-away home, an Xvfb display, a session bus and an
# unlocked keyring, exports their variables, and stops them all on exit.
#
# Needs: $bench_name (for messages). Defines: $root (the throw-away folder),
# service_pids, wait_for_file FILE WHAT, take_time (sets now_us), median.

for tool in Xvfb dbus-daemon gnome-keyring-daemon setsid awk; do
  command -v "$tool" >/dev/null || { echo "$bench_name: $tool is not installed" >&2; exit 2; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/halvoren-bench.XXXXXX")
service_pids=()
cleanup() {
  local pid
  for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${service_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT

export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_DATA_HOME=$root/home/.local/share
export XDG_CACHE_HOME=$root/home/.cache XDG_RUNTIME_DIR=$root/run
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

wait_for_file() {
  local file=$1 what=$2 tries=0
  until [ -s "$file" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || { echo "$bench_name: $what did not start" >&2; cat "$root"/*.log >&2; exit 2; }
    sleep 0.1
  done
}

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$root/display" 2>"$root/xvfb.log" &
service_pids+=("$!")
wait_for_file "$root/display" Xvfb
DISPLAY=:$(head -n1 "$root/display")
export DISPLAY

cat >"$root/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$root/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$root/bus.conf" --nofork --nopidfile --print-address=1 >"$root/bus.address" 2>"$root/bus.log" &
service_pids+=("$!")
wait_for_file "$root/bus.address" dbus-daemon
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$root/bus.address")
export DBUS_SESSION_BUS_ADDRESS

printf '\n' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$root/keyring.log" 2>&1 &
service_pids+=("$!")

# Sets now_us to the microseconds since the epoch, without a fork.
take_time() {
  local t=$EPOCHREALTIME
  now_us=$((${t%.*} * 1000000 + 10#${t#*.}))
}

median() {
  sort -n | awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
