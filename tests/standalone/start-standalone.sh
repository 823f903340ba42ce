# Sourced by the standalone tests: starts the program given as $1 on the current X display with a
# private home (so the wrapper's settings file stays out of the user's own) and waits for its
# window. Sets pid and window; the program is killed when the test script exits.

home=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

HOME=$home "$1" &
pid=$!

window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --pid "$pid" --onlyvisible --name '^Brevant EQ$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the program exited before its window appeared"; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared"; exit 1; }
echo "window $window appeared"
