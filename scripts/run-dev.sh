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

"$BUILD_DIR/tools/dev_server/zavivari-devserver" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
"$BUILD_DIR/src/zavivari" "$@"
