#!/bin/sh
# Renders the app's one-colour logo, src/assets/logo/mini/logo_mono_mini.svg, into the
# 256 x 256 picture the app ships (logo_mono_mini.png, black on transparent; the app tints it
# with its theme's colour) with ImageMagick: run again after changing the drawing, and commit
# both files.
set -eu
dir="$(dirname "$0")/../src/assets/logo/mini"
convert -background none -density 96 "$dir/logo_mono_mini.svg" -resize 256x256 \
    PNG32:"$dir/logo_mono_mini.png"
