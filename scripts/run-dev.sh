#!/usr/bin/env bash
# Installs the dependencies, builds the app with the development profile, starts
# the local development servers (homeserver and company server on loopback) and
# opens the app against them. The servers stop when the app exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD_DIR=${ZV_DEV_BUILD_DIR:-build-dev}
cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZV_COMPANY_PROFILE="$PWD/profiles/development.cmake"
cmake --build "$BUILD_DIR" --target zavivari zavivari-devserver

# Accounts keep their database keys in the desktop's credential store. Without a
# desktop session (a bare terminal, a container), run inside a session bus of our
# own with a throwaway keyring, unlocked with a development-only password.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" && -z "${ZV_DEV_SESSION:-}" ]]; then
    export ZV_DEV_SESSION=1
    exec dbus-run-session -- bash "$0" "$@"
fi
if [[ -n "${ZV_DEV_SESSION:-}" ]]; then
    printf '%s' "${ZV_DEV_KEYRING_PASSWORD:-zavivari-dev}" |
        gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
fi

# The server's standard input is not this terminal: its commands, which play the phone that
# is already signed in, are sent over loopback instead.
# The development profile names this port for the company server.
COMPANY_PORT=8009
# The update feed offers the running build unless told otherwise: ZV_DEV_UPDATE_BUILD above it
# shows the update banner, ZV_DEV_UPDATE_MIN_BUILD above it the required-update page.
UPDATE_ARGS=()
if [[ -n "${ZV_DEV_UPDATE_BUILD:-}" ]]; then
    UPDATE_ARGS+=(--update-build "$ZV_DEV_UPDATE_BUILD")
fi
if [[ -n "${ZV_DEV_UPDATE_MIN_BUILD:-}" ]]; then
    UPDATE_ARGS+=(--update-min-build "$ZV_DEV_UPDATE_MIN_BUILD")
fi
"$BUILD_DIR/tools/dev_server/zavivari-devserver" --company-port "$COMPANY_PORT" \
    "${UPDATE_ARGS[@]}" </dev/null &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
cat <<COMMANDS
Development server commands (from another terminal while the app runs):
  approve the waiting sign-in:  curl http://127.0.0.1:$COMPANY_PORT/dev/approve
  deny it:                      curl http://127.0.0.1:$COMPANY_PORT/dev/deny
  approve the newest QR code:   curl 'http://127.0.0.1:$COMPANY_PORT/dev/qr?user=@alice:localhost'
COMMANDS
"$BUILD_DIR/src/zavivari" "$@"
