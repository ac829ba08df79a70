#!/usr/bin/env bash
# Start-up benchmark: the program beside a minimal WebKitGTK window
# (bench/minimal_window.cpp), measured in the same run, runs alternating.
#
# For each run:
#   start-up  time from exec to the line "first-bridge-call" on stderr, i.e.
#             the first message of the page's bridge arriving in native code
#             (the program prints it when HALVOREN_STARTUP_TRACE=1);
#   memory    PSS summed over the process and all its descendants (web,
#             network, GPU processes) IDLE_SECONDS after that line, from
#             /proc/PID/smaps_rollup, and split per process: the UI process
#             (the program itself), the web process, the network process
#             and any other, each as PSS and its anonymous part (Pss_Anon).
# Two screens of the program are measured against the same minimal window:
#   signin    a fresh profile: the sign-in screen;
#   signedin  a stored session (signed in once by QR against the stand-ins)
#             with SIGNEDIN_CHANNELS rows in the cache's cached_channels
#             (seeded again before each run, since a run replaces them with
#             the server's list). The stand-ins run on the local profile's
#             fixed ports, so run it under the ports lock:
#             flock /tmp/halvoren-ports.lock bench/startup.sh
#   list      the same stored session, CACHED_CHANNELS rows cached, timed from exec to the
#             signed-in root painted with its channel list: the first
#             "channel-item" row exists and a frame has passed, which the
#             program prints as the line "painted" on stderr when
#             HALVOREN_STARTUP_TRACE_PAINTED names the rows' selector (no
#             test driver is attached); no memory is read.
# Prints a table, the medians, their ratios against the 1.3x target and the
# differences against the +40 MB memory target and, per process, how much
# each screen holds beyond the minimal window's same process.
# Never fails on the numbers; only a missing binary or tool stops it.
#
# Usage: bench/startup.sh [BUILD_DIR]        (default: <repo>/build)
#   RUNS=5                       runs of each program and screen
#   SCREENS="signin signedin list"  which screens of the program to measure
#   IDLE_SECONDS=20              idle time before the memory is read (start-up
#                                garbage collected, the engine's caches settled:
#                                its compiler and collector threads stop after
#                                10 s without work and only then give back
#                                their caches, several MB, so a reading at 10 s
#                                lands on either side of that at random)
#   SIGNEDIN_CHANNELS=50         rows seeded for the signed-in memory screen
#   CACHED_CHANNELS=100          rows seeded for the painted list
#   HALVOREN_BINARY=path         instead of BUILD_DIR/src/halvoren
#   MINIMAL_BINARY=path          instead of BUILD_DIR/bench/minimal_window
#   HALVOREN_ARGS="--flag ..."   extra arguments for the program
#   SMAPS_DIR=dir                also keeps, for each run, every process's
#                                /proc/PID/smaps (NAME-RUN-ROLE-PID.smaps), a
#                                screenshot (NAME-RUN.png) and the log
#                                (NAME-RUN.log) there, to see where memory went
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
runs=${RUNS:-5}
target=1.3
memory_target_mb=40
idle_seconds=${IDLE_SECONDS:-20}
screens=${SCREENS:-signin signedin list}
cached_channels=${CACHED_CHANNELS:-100}
signedin_channels=${SIGNEDIN_CHANNELS:-50}
app_id=net.halvoren.desktop.app.client
first_call_timeout=60
halvoren=${HALVOREN_BINARY:-$build/src/halvoren}
minimal=${MINIMAL_BINARY:-$build/bench/minimal_window}

for tool in curl sqlite3 secret-tool python3; do
  command -v "$tool" >/dev/null || { echo "startup.sh: $tool is not installed" >&2; exit 2; }
done
for binary in "$halvoren" "$minimal"; do
  [ -x "$binary" ] || { echo "startup.sh: no executable at $binary (build it first)" >&2; exit 2; }
done

bench_name=startup.sh
# shellcheck source=bench/private_desktop.sh
. "$repo/bench/private_desktop.sh"


descendants() {
  local pid=$1 child
  echo "$pid"
  # shellcheck disable=SC2013  # the file is one line of space-separated ids
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do descendants "$child"; done
}

# smaps_kb PID FIELD: one field of the process's smaps_rollup, in kB (0 when gone).
smaps_kb() {
  awk -v field="$2:" '$1 == field {print $2; found = 1; exit} END {if (!found) print 0}' /proc/"$1"/smaps_rollup 2>/dev/null ||
    echo 0
}

# The role of a process in a run: ui (the program itself), web, network or other.
role_of() {
  local pid=$1 root=$2 exe
  if [ "$pid" = "$root" ]; then echo ui; return; fi
  exe=$(readlink /proc/"$pid"/exe 2>/dev/null || true)
  case "${exe##*/}" in
    WebKitWebProcess) echo web ;;
    WebKitNetworkProcess) echo network ;;
    *) echo other ;;
  esac
}

ROLES="ui web network other"

# split_kb ROOT PIDS...: "total ui_pss ui_anon web_pss web_anon network_pss network_anon other_pss other_anon"
split_kb() {
  local root=$1 pid role pss anon total=0
  shift
  declare -A pss_of=() anon_of=()
  for role in $ROLES; do pss_of[$role]=0 anon_of[$role]=0; done
  for pid in "$@"; do
    role=$(role_of "$pid" "$root")
    pss=$(smaps_kb "$pid" Pss)
    anon=$(smaps_kb "$pid" Pss_Anon)
    pss_of[$role]=$((pss_of[$role] + pss))
    anon_of[$role]=$((anon_of[$role] + anon))
    total=$((total + pss))
  done
  local out=$total
  for role in $ROLES; do out="$out ${pss_of[$role]} ${anon_of[$role]}"; done
  echo "$out"
}

# The environment of a program start with its own home under DIR.
home_env() {
  local dir=$1
  mkdir -p "$dir/.config" "$dir/.local/share" "$dir/.cache"
  echo "HOME=$dir XDG_CONFIG_HOME=$dir/.config XDG_DATA_HOME=$dir/.local/share XDG_CACHE_HOME=$dir/.cache"
}

# start_program NAME HOME_DIR BINARY [ARGS...]: starts it in a session of
# its own (so the whole run ends by one id), its stderr on the fifo
# $root/NAME.stderr; sets started_pid.
start_program() {
  local name=$1 home=$2 binary=$3
  shift 3
  local fifo=$root/$name.stderr
  rm -f "$fifo"
  mkfifo "$fifo"
  # shellcheck disable=SC2046  # home_env prints NAME=value words
  env $(home_env "$home") HALVOREN_STARTUP_TRACE=1 setsid "$binary" "$@" >>"$root/$name.log" 2>"$fifo" &
  started_pid=$!
}

# stop_program PID: its group first, then any descendant that left the group.
stop_program() {
  local pid=$1 members waited=0
  members=$(descendants "$pid")
  kill -TERM -- -"$pid" 2>/dev/null || true
  # shellcheck disable=SC2086
  kill -TERM $members 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 50 ]; do sleep 0.1; waited=$((waited + 1)); done
  # shellcheck disable=SC2086
  kill -KILL -- -"$pid" $members 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# keep_smaps NAME ROOT_PID: each process's smaps and a screenshot into
# $SMAPS_DIR, numbered by the run measure() counts in smaps_run.
smaps_run=0
keep_smaps() {
  local name=$1 root_pid=$2 pid
  mkdir -p "$SMAPS_DIR"
  for pid in $(descendants "$root_pid"); do
    cp /proc/"$pid"/smaps "$SMAPS_DIR/$name-$smaps_run-$(role_of "$pid" "$root_pid")-$pid.smaps" 2>/dev/null || true
  done
  if command -v import >/dev/null; then import -window root "$SMAPS_DIR/$name-$smaps_run.png" 2>/dev/null || true; fi
}

# measure NAME HOME_DIR BINARY [ARGS...]: sets run_ms and run_split ("-"
# when the program never made its first call). Timed to the stderr line
# $awaited_line ("first-bridge-call" unless set).
measure() {
  local name=$1 home=$2 binary=$3
  shift 3
  local start first="" line
  smaps_run=$((smaps_run + 1))
  take_time
  start=$now_us
  start_program "$name" "$home" "$binary" "$@"
  local pid=$started_pid err_fd
  exec {err_fd}<"$root/$name.stderr"
  while IFS= read -r -t "$first_call_timeout" line <&"$err_fd"; do
    if [ "$line" = "${awaited_line:-first-bridge-call}" ]; then
      take_time
      first=$now_us
      break
    fi
    echo "$line" >>"$root/$name.log"
  done
  # Keep draining its stderr so that the program never blocks on it.
  cat <&"$err_fd" >>"$root/$name.log" &
  local drain=$!
  exec {err_fd}<&-
  run_ms=- run_split=-
  if [ -n "$first" ]; then
    sleep "$idle_seconds"
    run_ms=$(((first - start + 500) / 1000))
    # shellcheck disable=SC2046
    run_split=$(split_kb "$pid" $(descendants "$pid"))
    [ -z "${SMAPS_DIR:-}" ] || keep_smaps "$name" "$pid"
  fi
  stop_program "$pid"
  wait "$drain" 2>/dev/null || true
  [ -z "${SMAPS_DIR:-}" ] || cp "$root/$name.log" "$SMAPS_DIR/$name-$smaps_run.log" 2>/dev/null || true
}

# --- The signed-in screen: stand-ins, one QR sign-in, a seeded cache. ---

standins_pid=""
stop_standins() {
  if [ -n "$standins_pid" ]; then
    kill -TERM -- -"$standins_pid" 2>/dev/null || true
    wait "$standins_pid" 2>/dev/null || true
    standins_pid=""
  fi
}
trap 'stop_standins; cleanup' EXIT

answers() { curl -s -o /dev/null --max-time 1 "$1"; }

start_standins() {
  local url tries
  for url in http://127.0.0.1:8080/ http://127.0.0.1:9100/ http://127.0.0.1:8081/ http://127.0.0.1:8090/log; do
    if answers "$url"; then
      echo "startup.sh: $url already answers: another run holds the local ports (use the ports lock)" >&2
      exit 2
    fi
  done
  setsid sh "$repo/standin/start.sh" --quiet >"$root/standins.log" 2>&1 &
  standins_pid=$!
  for url in http://127.0.0.1:8080/ http://127.0.0.1:9100/ http://127.0.0.1:8081/ http://127.0.0.1:8090/log; do
    tries=0
    until answers "$url"; do
      tries=$((tries + 1))
      [ "$tries" -lt 300 ] || { echo "startup.sh: the stand-in at $url did not come up" >&2; cat "$root/standins.log" >&2; exit 2; }
      sleep 0.1
    done
  done
}

secret_of() { secret-tool lookup service "$app_id" account "$1" 2>/dev/null || true; }

# Signs the profile under HOME_DIR in once through the QR code, as a phone
# approving it would, and leaves it with the stored session.
sign_in_once() {
  local home=$1 code="" tries=0
  start_program signin-once "$home" "$halvoren"
  local pid=$started_pid
  cat "$root/signin-once.stderr" >>"$root/signin-once.log" &
  local drain=$!
  until [ -n "$code" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "startup.sh: the sign-in screen never asked for a QR code" >&2; exit 2; }
    sleep 0.1
    code=$(curl -s http://127.0.0.1:8090/device/codes |
      python3 -c 'import json,sys; codes = json.load(sys.stdin)["user_codes"]; print(codes[-1] if codes else "")')
  done
  curl -s -X POST http://127.0.0.1:8090/device/approve -H 'Content-Type: application/json' \
    -d "{\"user_code\": \"$code\"}" >/dev/null
  tries=0
  until [ -n "$(secret_of halvoren_refresh_token)" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "startup.sh: the QR sign-in stored no session" >&2; exit 2; }
    sleep 0.1
  done
  # The page writes the signed-in user to its local storage, which the
  # engine saves to disk shortly after.
  sleep 3
  stop_program "$pid"
  wait "$drain" 2>/dev/null || true
}

# Puts COUNT channels into the profile's cache, as an earlier run would have left them.
seed_cached_channels() {
  local home=$1 count=$2 db
  db=$home/.config/$app_id/halvoren.db
  [ -f "$db" ] || { echo "startup.sh: no cache database at $db" >&2; exit 2; }
  python3 - "$db" "$count" <<'PY'
import json, sqlite3, sys
from datetime import datetime, timedelta, timezone

db, count = sys.argv[1], int(sys.argv[2])
alice, bob = "11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222"
start = datetime(2024, 1, 1, tzinfo=timezone.utc)
with sqlite3.connect(db) as con:
    con.execute("DELETE FROM cached_channels")
    for i in range(count):
        cid = f"00000000-0000-4000-8000-{i:012d}"
        at = (start + timedelta(minutes=i)).isoformat().replace("+00:00", "Z")
        members = [{"user_id": alice, "role": "owner"}, {"user_id": bob, "role": "member"}]
        last = {"id": f"10000000-0000-4000-8000-{i:012d}", "channel_id": cid, "sender_id": bob,
                "type": "text", "content": f"Message number {i} in this channel", "created_at": at}
        con.execute(
            "INSERT OR REPLACE INTO cached_channels (id, type, name, owner_id, members_json, last_message_json,"
            " last_message_at, unread_count, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (cid, "group", f"Channel {i}", alice, json.dumps(members), json.dumps(last), at, i % 3, at))
PY
}

webkit_version=$(pkg-config --modversion webkit2gtk-4.1 2>/dev/null || echo "?")
echo "Start-up benchmark: $runs runs each, alternating, under Xvfb $DISPLAY (WebKitGTK $webkit_version)"
echo "  program: $halvoren"
echo "  floor:   $minimal"
echo "  screens: $screens (memory read ${idle_seconds} s after the first call)"
# Both programs pick the painter by the same rule (shell/paint_mode.h).
if [ -n "${WEBKIT_SKIA_ENABLE_CPU_RENDERING:-}" ]; then
  painter="as set: WEBKIT_SKIA_ENABLE_CPU_RENDERING=$WEBKIT_SKIA_ENABLE_CPU_RENDERING"
elif [ -n "${LIBGL_ALWAYS_SOFTWARE:-}" ] && [ "$LIBGL_ALWAYS_SOFTWARE" != 0 ]; then
  painter="CPU (software GL forced)"
elif compgen -G "/dev/dri/renderD*" >/dev/null; then
  painter="GPU (a render node is present)"
else
  painter="CPU (no GPU render node)"
fi
echo "  painter: $painter, the same for both"

for screen in $screens; do
  case "$screen" in
    signin | signedin | list) ;;
    *) echo "startup.sh: unknown screen $screen (signin, signedin or list)" >&2; exit 2 ;;
  esac
done

signed_home=$root/signed-home
case " $screens " in
  *" signedin "* | *" list "*)
    start_standins
    sign_in_once "$signed_home"
    seed_cached_channels "$signed_home" "$cached_channels"
    echo "  signed in once by QR as alice; before each run the cache holds $signedin_channels channels (signedin)" \
      "or $cached_channels (list)"
    ;;
esac
case " $screens " in
  *" list "*) echo "  list: exec to the root painted with its list, printed by the program itself" ;;
esac

echo
printf '%-4s %-16s %16s %12s   %s\n' run program "first call (ms)" "PSS (MB)" "UI / web / network / other PSS, anonymous in brackets (MB)"
: >"$root/minimal.results"
for screen in $screens; do : >"$root/$screen.results"; done

mb() { awk -v kb="$1" 'BEGIN {if (kb == "-" || kb == "") print "-"; else printf "%.1f", kb / 1024}'; }

split_text() {
  # shellcheck disable=SC2086
  set -- $1
  printf '%s (%s) / %s (%s) / %s (%s) / %s (%s)' "$(mb "$2")" "$(mb "$3")" "$(mb "$4")" "$(mb "$5")" \
    "$(mb "$6")" "$(mb "$7")" "$(mb "$8")" "$(mb "$9")"
}

for run in $(seq 1 "$runs"); do
  for name in $screens minimal; do
    # shellcheck disable=SC2086
    case "$name" in
      signin) measure "$name" "$root/signin-home" "$halvoren" ${HALVOREN_ARGS:-} ;;
      signedin)
        seed_cached_channels "$signed_home" "$signedin_channels"
        measure "$name" "$signed_home" "$halvoren" ${HALVOREN_ARGS:-}
        ;;
      list)
        seed_cached_channels "$signed_home" "$cached_channels"
        awaited_line=painted HALVOREN_STARTUP_TRACE_PAINTED=".channel-list .channel-item" \
          measure "$name" "$signed_home" "$halvoren" ${HALVOREN_ARGS:-}
        ;;
      minimal) measure "$name" "$root/minimal-home" "$minimal" ;;
    esac
    label=$name
    [ "$name" = minimal ] && label=minimal_window
    [ "$name" = minimal ] || label="halvoren $name"
    if [ "$run_ms" = "-" ]; then
      printf '%-4s %-16s %16s %12s\n' "$run" "$label" "no first call" "-"
    elif [ "$name" = list ]; then
      echo "$run_ms $run_split" >>"$root/$name.results"
      printf '%-4s %-16s %16s %12s   %s\n' "$run" "$label" "${run_ms} (painted)" "-" "-"
    else
      echo "$run_ms $run_split" >>"$root/$name.results"
      # shellcheck disable=SC2086
      set -- $run_split
      printf '%-4s %-16s %16s %12s   %s\n' "$run" "$label" "$run_ms" "$(mb "$1")" "$(split_text "$run_split")"
    fi
  done
done

ratio() {
  awk -v a="$1" -v b="$2" -v t="$target" 'BEGIN {
    if (a == "-" || b == "-" || b == 0) { print "n/a"; exit }
    r = a / b
    printf "%.2fx (%s the %.1fx target)", r, (r <= t ? "within" : "above"), t
  }'
}

difference() {
  awk -v a="$1" -v b="$2" -v t="$memory_target_mb" 'BEGIN {
    if (a == "-" || b == "-") { print "n/a"; exit }
    d = (a - b) / 1024
    printf "%+.1f MB (%s the +%d MB target)", d, (d <= t ? "within" : "above"), t
  }'
}

# column NAME N: the median of field N of NAME's results.
column() { cut -d' ' -f"$2" "$root/$1.results" | median; }

m_ms=$(column minimal 1)
m_kb=$(column minimal 2)
echo
printf '%-18s %-12s %-10s %s\n' "median" "first call" "PSS" "UI / web / network / other PSS, anonymous in brackets (MB)"
for name in $screens minimal; do
  label="halvoren $name"
  [ "$name" = minimal ] && label=minimal_window
  if [ "$name" = list ]; then
    printf '%-18s %-12s %-10s %s\n' "$label" "$(column "$name" 1) ms" "-" "- (painted with its list; no memory read)"
    continue
  fi
  fields=""
  for n in 3 4 5 6 7 8 9 10; do fields="$fields $(column "$name" "$n")"; done
  printf '%-18s %-12s %-10s %s\n' "$label" "$(column "$name" 1) ms" "$(mb "$(column "$name" 2)") MB" \
    "$(split_text "x$fields")"
done
echo
for screen in $screens; do
  if [ "$screen" = list ]; then
    printf '%-18s painted with its list %s (against the minimal window'"'"'s first call)\n' "$screen" \
      "$(ratio "$(column "$screen" 1)" "$m_ms")"
  else
    printf '%-18s first call %s, memory %s\n' "$screen" "$(ratio "$(column "$screen" 1)" "$m_ms")" \
      "$(difference "$(column "$screen" 2)" "$m_kb")"
  fi
done

# Per process: the median PSS (anonymous part in brackets) each screen holds
# beyond the minimal window's same process, so that a regression names its process.
per_process_difference() {
  local name=$1 n out="" a b
  for n in 3 4 5 6 7 8 9 10; do
    a=$(column "$name" "$n")
    b=$(column minimal "$n")
    out="$out $(awk -v a="$a" -v b="$b" 'BEGIN {if (a == "-" || b == "-") print "-"; else printf "%+.1f", (a - b) / 1024}')"
  done
  # shellcheck disable=SC2086
  set -- $out
  printf '%s (%s) / %s (%s) / %s (%s) / %s (%s)' "$@"
}
memory_screens=""
for screen in $screens; do [ "$screen" = list ] || memory_screens="$memory_screens $screen"; done
if [ -n "$memory_screens" ]; then
  echo
  printf '%-18s %s\n' "beyond minimal" "UI / web / network / other PSS, anonymous in brackets (MB)"
  for screen in $memory_screens; do printf '%-18s %s\n' "$screen" "$(per_process_difference "$screen")"; done
fi
