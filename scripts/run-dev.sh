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
DEV_HELPER_PIDS=()
if [[ -n "${ZV_DEV_SESSION:-}" ]]; then
    printf '%s' "${ZV_DEV_KEYRING_PASSWORD:-zavivari-dev}" |
        gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    # A bare X session has no notification service and no tray either: start the
    # development ones on this private bus, so notifications and the tray icon show.
    if [[ -n "${DISPLAY:-}" ]]; then
        if command -v dunst >/dev/null; then
            dunst >/dev/null 2>&1 &
            DEV_HELPER_PIDS+=($!)
        fi
        if command -v trayer >/dev/null; then
            trayer --edge top --align right --widthtype pixel --width 64 --height 24 \
                >/dev/null 2>&1 &
            DEV_HELPER_PIDS+=($!)
        fi
    fi
fi

# Without a sound server (a bare terminal, a container) voice messages could be neither
# recorded nor played. A private PulseAudio (scripts/private-pulseaudio.sh) stands in: what
# plays goes to its null sink, and its microphone hears the sink, into which espeak-ng speech
# is played over and over, so a recording holds words. A sound server that answers is used
# as it is. The check starts no server of its own (autospawn off).
ZV_DEV_PULSE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zv-dev-pulse-XXXXXX")
printf 'autospawn = no\n' >"$ZV_DEV_PULSE_DIR/client.conf"
if ! PULSE_CLIENTCONFIG="$ZV_DEV_PULSE_DIR/client.conf" pactl info >/dev/null 2>&1; then
    bash scripts/private-pulseaudio.sh "$ZV_DEV_PULSE_DIR/server" \
        >"$ZV_DEV_PULSE_DIR/pulseaudio.log" 2>&1 &
    DEV_HELPER_PIDS+=($!)
    export PULSE_SERVER="unix:$ZV_DEV_PULSE_DIR/server/run/pulse/native"
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if pactl info >/dev/null 2>&1; then
        echo "No sound server: a private PulseAudio with a null sink plays the sound ($PULSE_SERVER)."
        if espeak-ng -w "$ZV_DEV_PULSE_DIR/speech.wav" \
            "This is the development run's microphone. It hears this voice, over and over." \
            2>/dev/null; then
            while paplay --device=zv_null "$ZV_DEV_PULSE_DIR/speech.wav" 2>/dev/null; do :; done &
            DEV_HELPER_PIDS+=($!)
        fi
    else
        echo "The private PulseAudio did not start (see $ZV_DEV_PULSE_DIR/pulseaudio.log)." >&2
    fi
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
trap 'kill $SERVER_PID "${DEV_HELPER_PIDS[@]}" 2>/dev/null || true; rm -rf "$ZV_DEV_PULSE_DIR"' EXIT
cat <<COMMANDS
Development server commands (from another terminal while the app runs):
  approve the waiting sign-in:  curl http://127.0.0.1:$COMPANY_PORT/dev/approve
  deny it:                      curl http://127.0.0.1:$COMPANY_PORT/dev/deny
  approve the newest QR code:   curl 'http://127.0.0.1:$COMPANY_PORT/dev/qr?user=@alice:localhost'
COMMANDS
# "Share location" and "My position" read this NMEA log through Qt Positioning (a point in
# Bangkok) unless ZV_NMEA_LOG names another.
export ZV_NMEA_LOG=${ZV_NMEA_LOG:-$PWD/tools/dev_server/bangkok.nmea}
"$BUILD_DIR/src/zavivari" "$@"
