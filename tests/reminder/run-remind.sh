#!/bin/bash
# Runs `$VERBOLT_BIN --remind` once on this session bus, with the test's notification service on
# it unless BEHAVIOUR is "none". Usage (inside dbus-run-session): run-remind.sh BEHAVIOUR RECORD_FILE
# The program's exit status is this script's.
set -u
behaviour=$1 record=$2
server=
if [ "$behaviour" != none ]; then
  coproc SERVER { exec /usr/bin/python3 "$(dirname "$0")/notification_server.py" "$record" "$behaviour"; }
  server=$SERVER_PID
  # Its first line says it owns the name on the bus.
  read -r -t 20 _ <&"${SERVER[0]}" || { echo "notification service did not start" >&2; exit 90; }
fi
timeout 60 "$VERBOLT_BIN" --remind
status=$?
[ -n "$server" ] && kill "$server" 2>/dev/null
exit $status
