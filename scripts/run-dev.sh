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

"$BUILD_DIR/tools/dev_server/zavivari-devserver" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
"$BUILD_DIR/src/zavivari" "$@"
