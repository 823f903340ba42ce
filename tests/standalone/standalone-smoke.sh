#!/usr/bin/env bash
# Starts the standalone program on the current X display, waits for its window, then closes it
# the way a user would and expects a clean exit (the wrapper saves its settings on the way out).
set -euo pipefail

program=$1

source "$(dirname "$0")/start-standalone.sh" "$program"
sleep 1

# The wrapper's window draws its own title bar: press its close button as a user would.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 12)) 12 click 1

for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        pid=""
        echo "program exited with $status"
        exit "$status"
    fi
    sleep 0.1
done

echo "the program did not quit after its window was closed"
exit 1
