#!/usr/bin/env bash
# Runs a PulseAudio sound server of its own, in the foreground, for a machine without a sound
# card or sound server: the tests (tests/support/private_pulse_audio.h) and the development run
# (scripts/run-dev.sh) start it. Everything it keeps lives in the folder given; its socket is
# FOLDER/run/pulse/native (PULSE_SERVER=unix:FOLDER/run/pulse/native). It has one null sink,
# "zv_null", where everything played goes, and one microphone, "zv_microphone", which hears
# what the sink plays: Qt Multimedia lists no monitor source among the inputs, so the monitor
# is remapped into a source of its own. It stops on SIGTERM.
set -euo pipefail
if [[ $# -ne 1 ]]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
folder=$(realpath -m "$1")
mkdir -p "$folder/home" "$folder/run/pulse" "$folder/state"
chmod 700 "$folder/run" "$folder/run/pulse"
export HOME="$folder/home"
export XDG_RUNTIME_DIR="$folder/run"
export XDG_CONFIG_HOME="$folder/home/.config"
export PULSE_RUNTIME_PATH="$folder/run/pulse"
export PULSE_STATE_PATH="$folder/state"
# Nothing of the desktop's: no session bus to register on, no X server to ask for one.
unset PULSE_SERVER DBUS_SESSION_BUS_ADDRESS DISPLAY
# Run as root (a container, CI) it warns that it is not meant to; it works all the same.
exec pulseaudio --daemonize=no --system=no --exit-idle-time=-1 -n --use-pid-file=no \
    --realtime=no --high-priority=no --log-target=stderr \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=zv_null sink_properties=device.description=zv_null" \
    --load="module-remap-source source_name=zv_microphone master=zv_null.monitor source_properties=device.description=zv_microphone"
