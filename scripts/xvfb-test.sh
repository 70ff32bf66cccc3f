#!/usr/bin/env bash
# Runs a command on a private virtual X display, as the tests labelled "gui" do.
# xvfb-run -a picks a free display; when several start at once two may pick the
# same one and the later server fails to start, so a failed start is retried.
set -uo pipefail
for attempt in 1 2 3 4 5; do
  errors="$(mktemp)"
  xvfb-run -a -e "$errors" -s "-screen 0 1920x1080x24" "$@"
  status=$?
  if [ "$status" -ne 0 ] && grep -q "Server is already active\|Cannot establish any listening sockets" "$errors"; then
    rm -f "$errors"
    sleep "0.$((RANDOM % 9 + 1))"
    continue
  fi
  rm -f "$errors"
  exit "$status"
done
exit "$status"
