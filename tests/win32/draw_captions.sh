#!/usr/bin/env bash
# Draws caption pictures for the reading tests with ImageMagick and Noto Sans CJK SC
# (fonts-noto-cjk): each OUT/NAME.EXT with its caption, UTF-8, in OUT/NAME.txt. The pictures are
# 120 pixels high, the caption filling the height less a 10-pixel margin.
#   draw_captions.sh OUT
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
font=Noto-Sans-CJK-SC

draw() { # draw NAME.EXT CAPTION INK GROUND [options for the written file...]
  local file=$1 caption=$2 ink=$3 ground=$4
  shift 4
  convert -background "$ground" -fill "$ink" -font "$font" -size x100 -gravity center \
          "label:$caption" -bordercolor "$ground" -border 10 "$@" "$out/$file"
  printf '%s' "$caption" >"$out/${file%.*}.txt"
}

# NAME.EXT          CAPTION   INK      GROUND
draw plain.png      我太难了  black    white
draw red_q30.jpg    不想上班  '#c0392b' white   -quality 30
draw light.webp     'OK 好的' white    '#2d2d2d' -quality 80
