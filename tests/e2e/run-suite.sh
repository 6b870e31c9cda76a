#!/usr/bin/env bash
# Runs the end-to-end test files given on a display and a session bus of their own.
# - The output goes through a file, printed at the end: a daemon the suite started that outlives
#   it (an accessibility bus, WebKit's D-Bus proxy) would otherwise hold CTest's pipe open, and
#   CTest would wait for it for ever.
# - A test that hangs fails after four minutes (--test-force-exit ends its file's leftovers); the
#   whole run is ended after 45 minutes, whatever hangs.
# - Whatever of the run's processes is left afterwards is ended: it runs in a session of its own.
set -u
log=$(mktemp)
session_file=$(mktemp)
trap 'rm -f "$log" "$session_file"' EXIT

# The inner shell writes its own process id ($$), so the expression stays unexpanded here.
# shellcheck disable=SC2016
setsid --wait bash -c 'echo $$ > "$1"; shift; exec "$@"' run-suite "$session_file" \
  timeout --kill-after=30 2700 \
  xvfb-run -a dbus-run-session -- \
  node --test --test-concurrency=1 --test-timeout=240000 --test-force-exit "$@" >"$log" 2>&1
status=$?
pkill -KILL -s "$(cat "$session_file")" 2>/dev/null
cat "$log"
[ "$status" -eq 124 ] && echo "run-suite.sh: the end-to-end suite did not end within 45 minutes"
exit "$status"
