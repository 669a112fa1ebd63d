#!/bin/sh
# Makes the app's alert sounds with sox (and its MP3 format, libsox-fmt-mp3) into
# src/assets/sounds: run again after changing a tone here, and commit the files.
#   call_attention.mp3  a rising two-note chime, played once
#   call_ring.mp3       one ring of two 440 + 480 Hz bursts and a pause, played in a loop
set -eu
out="$(dirname "$0")/../src/assets/sounds"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rate=44100

sox -n -r $rate -c 1 "$work/a1.wav" synth 0.14 sine 880 fade q 0.005 0.14 0.06 gain -6
sox -n -r $rate -c 1 "$work/a2.wav" synth 0.32 sine 1318.5 fade q 0.005 0.32 0.22 gain -6
sox "$work/a1.wav" "$work/a2.wav" -C 96 "$out/call_attention.mp3"

sox -n -r $rate -c 1 "$work/low.wav" synth 0.4 sine 440
sox -n -r $rate -c 1 "$work/high.wav" synth 0.4 sine 480
sox -m "$work/low.wav" "$work/high.wav" "$work/burst.wav" fade q 0.01 0.4 0.02 gain -6
sox -n -r $rate -c 1 "$work/gap.wav" trim 0 0.2
sox -n -r $rate -c 1 "$work/pause.wav" trim 0 1.6
sox "$work/burst.wav" "$work/gap.wav" "$work/burst.wav" "$work/pause.wav" -C 96 \
    "$out/call_ring.mp3"
