#!/bin/sh
# Makes the app's alert sounds with sox (and its MP3 format, libsox-fmt-mp3) into
# src/assets/sounds: run again after changing a tone here, and commit the files.
#   call_attention.mp3  a rising two-note chime, played once
#   call_ring.mp3       one ring of two 440 + 480 Hz bursts and a pause, played in a loop
# and the sounds of a running call:
#   call_join.mp3, call_leave.mp3         a rising and a falling pair of notes
#   call_wait.mp3                         a long tone and a pause, looped while the callee rings
#   call_connecting.mp3, call_reconnecting.mp3   short soft pulses, looped
#   call_busy.mp3                         three short 480 + 620 Hz beeps
#   call_end.mp3, call_fail.mp3           a falling pair of notes, a low double buzz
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

note() { # name frequency seconds
    sox -n -r $rate -c 1 "$work/$1.wav" synth "$3" sine "$2" fade q 0.01 "$3" 0.05 gain -8
}
note j1 660 0.12
note j2 880 0.18
sox "$work/j1.wav" "$work/j2.wav" -C 96 "$out/call_join.mp3"
sox "$work/j2.wav" "$work/j1.wav" -C 96 "$out/call_leave.mp3"

note w1 440 1.0
sox -n -r $rate -c 1 "$work/w_pause.wav" trim 0 3.0
sox "$work/w1.wav" "$work/w_pause.wav" -C 96 "$out/call_wait.mp3"

note c1 523 0.08
sox -n -r $rate -c 1 "$work/c_pause.wav" trim 0 0.6
sox "$work/c1.wav" "$work/c_pause.wav" -C 96 "$out/call_connecting.mp3"
note r1 392 0.08
sox "$work/r1.wav" "$work/c_pause.wav" "$work/r1.wav" "$work/c_pause.wav" -C 96 \
    "$out/call_reconnecting.mp3"

sox -n -r $rate -c 1 "$work/b_low.wav" synth 0.25 sine 480
sox -n -r $rate -c 1 "$work/b_high.wav" synth 0.25 sine 620
sox -m "$work/b_low.wav" "$work/b_high.wav" "$work/b.wav" fade q 0.01 0.25 0.02 gain -8
sox -n -r $rate -c 1 "$work/b_gap.wav" trim 0 0.25
sox "$work/b.wav" "$work/b_gap.wav" "$work/b.wav" "$work/b_gap.wav" "$work/b.wav" -C 96 \
    "$out/call_busy.mp3"

note e1 660 0.15
note e2 440 0.3
sox "$work/e1.wav" "$work/e2.wav" -C 96 "$out/call_end.mp3"

sox -n -r $rate -c 1 "$work/f.wav" synth 0.2 square 150 fade q 0.01 0.2 0.03 gain -14
sox -n -r $rate -c 1 "$work/f_gap.wav" trim 0 0.1
sox "$work/f.wav" "$work/f_gap.wav" "$work/f.wav" -C 96 "$out/call_fail.mp3"
