#!/usr/bin/env bash
# Runs a command inside what the tests need: a virtual display of its own and a session bus
# with an unlocked keyring, all under a throw-away HOME so that nothing touches a real user's
# files. Everything it starts is stopped again when the command ends.
#
#   tests/support/test-session.sh COMMAND [ARGS...]
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

session_home=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$session_home"
}
trap cleanup EXIT

# A display number nobody uses.
display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=$n
        break
    fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }

# -noreset: test programs come and go in parallel, and the server must not start afresh
# (dropping every atom and property the others rely on) each time the last of them leaves.
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$session_home/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$session_home/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# The keyring's daemon creates and unlocks its login collection with this password; an
# empty one would create nothing.
export HOME="$session_home"
export TONVALE_EXPECT_CREDENTIAL_STORE=1
unset XDG_RUNTIME_DIR

status=0
dbus-run-session -- sh -ec '
    printf %s ci-pass | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring_pid=$!
    i=0
    # --unlock returns before the daemon owns its name on the bus.
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
        i=$((i + 1))
        [ $i -le 200 ] || { kill $keyring_pid; echo "the keyring did not start" >&2; exit 1; }
        sleep 0.05
    done
    rc=0
    "$@" || rc=$?
    kill $keyring_pid 2>/dev/null || true
    wait $keyring_pid 2>/dev/null || true
    exit $rc' sh "$@" || status=$?
exit $status

