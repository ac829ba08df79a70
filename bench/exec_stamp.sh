#!/usr/bin/env bash
# Stands between WebKitWebDriver and the program in the start-up benchmark's
# painted run: notes the time of the exec (microseconds since the epoch) and
# the process id the program keeps, then becomes the program.
#   HALVOREN_EXEC_STAMP      file to write "<microseconds> <pid>" to
#   HALVOREN_STAMPED_BINARY  the program to become
t=$EPOCHREALTIME
printf '%s %s\n' "${t/./}" "$$" >"$HALVOREN_EXEC_STAMP"
exec "$HALVOREN_STAMPED_BINARY" "$@"
