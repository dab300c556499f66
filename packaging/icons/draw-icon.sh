#!/usr/bin/env bash
# Redraws the application icon (ImageMagick); the PNGs are committed, the build only embeds them.
set -euo pipefail
cd "$(dirname "$0")"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -size 1024x1024 xc:none \
  -fill '#c44a08' -draw 'roundrectangle 48,72 976,1000 210,210' \
  -fill '#f06414' -draw 'roundrectangle 48,40 976,968 210,210' \
  -fill '#ff8a45' -draw 'roundrectangle 96,72 928,360 170,170' \
  -fill '#f06414' -draw 'rectangle 96,250 928,420' \
  -fill '#ffffff' -draw 'circle 512,528 512,190' \
  -fill '#ffe1d2' -draw 'polygon 700,760 800,640 790,790' \
  -fill '#3b1d0c' -draw 'ellipse 402,470 46,64 0,360' -draw 'ellipse 622,470 46,64 0,360' \
  -fill '#ffffff' -draw 'circle 418,446 418,428' -draw 'circle 638,446 638,428' \
  -fill '#ffb08a' -draw 'ellipse 318,590 52,34 0,360' -draw 'ellipse 706,590 52,34 0,360' \
  -fill none -stroke '#3b1d0c' -strokewidth 44 -draw "path 'M 400,610 Q 512,730 624,610'" \
  "$big"
# The sizes of the hicolor theme that launchers and panels ask for; 32 is also the window's icon.
for size in 16 24 32 48 64 128 256 512; do
  convert "$big" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:nuonuo-meme-$size.png"
done
