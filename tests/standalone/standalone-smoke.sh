#!/usr/bin/env bash
# Starts the standalone program on the current X display, waits for its window, then closes it
# the way a user would and expects a clean exit (the wrapper saves its settings on the way out).
set -euo pipefail

program=$1

# A private home keeps the wrapper's settings file out of the user's own.
home=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

HOME=$home "$program" &
pid=$!

window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^Brevant EQ$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the program exited before its window appeared"; exit 1; }
    sleep 0.1
done

if [ -z "$window" ]; then
    echo "no window appeared"
    exit 1
fi

echo "window $window appeared"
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
