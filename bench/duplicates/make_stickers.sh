#!/usr/bin/env bash
# Makes a folder of stickers as chat users collect them: a few templates, each with many short
# phrases drawn in a CJK font in the same place, and beside some of them a true copy (saved again
# as JPEG, halved, doubled, PNG as lossy WebP, WebP as PNG). Each name says what it shows:
# t<template>-w<word>.<ext> for a sticker, t<template>-w<word>~<how>.<ext> for its copy.
# SCALE (percent) makes them smaller or larger than a chat program's 200 to 300 pixels.
#   make_stickers.sh FOLDER [WORDS_PER_TEMPLATE [SCALE]]   (default 60 and 100; 6 templates)
set -euo pipefail
folder=$1
per_template=${2:-60}
scale=${3:-100}
font=${MEME_STICKER_FONT:-Noto-Sans-CJK-SC-Bold}

words=(我来了 破防了 好的 收到 谢谢 哈哈哈 无语 晚安 早安 加油 冲鸭 可以 不行 在吗 吃了吗 好耶
  救命 绝了 厉害 牛啊 辛苦了 抱抱 摸鱼 下班 上班 开心 难过 生气 委屈 害怕 震惊 疑惑 懂了 不懂
  好家伙 离谱 真香 我不听 别问 随便 都行 没事 算了 拜托 求求了 你好 再见 来了 走了 等等 稍等
  马上 对不起 没关系 我错了 你说得对 好吧 行吧 妙啊 太难了 躺平 打工人 干饭 睡觉 起床 学习
  冷静 淡定 我裂开了 芜湖 起飞 点赞 收藏 转发 笑死 哭了 看看 不要 要的 冲 稳了 完了 好累
  快跑 在的 晚点 明天 今天 饿了 困了 烦死了 爱你 想你 滚 哼 嗯嗯 啊这)
if [ "$per_template" -gt "${#words[@]}" ]; then per_template=${#words[@]}; fi

mkdir -p "$folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The templates' grounds, drawn once: (size, ground, the caption's place and look).
sizes=(240 240 300 200 240 256)
convert -size 240x240 xc:'#f4e3c1' -fill '#e0a040' -draw 'circle 120 95 120 40' \
  -fill '#4a2a10' -draw 'circle 100 85 100 78' -draw 'circle 140 85 140 78' "$work/t0.png"
convert -size 240x240 xc:white -fill '#6fa8dc' -draw 'roundrectangle 50 30 190 150 20 20' \
  -fill white -draw 'circle 95 80 95 68' -draw 'circle 145 80 145 68' "$work/t1.png"
convert -size 300x300 gradient:'#ffc0d0-#ffffff' -fill '#ff6090' \
  -draw 'polygon 150,120 170,170 225,170 180,200 198,255 150,222 102,255 120,200 75,170 130,170' "$work/t2.png"
convert -size 200x200 xc:'#303030' -fill '#f0d020' -draw 'ellipse 100 110 70 55 0 360' "$work/t3.png"
convert -size 240x240 xc:'#d8f0d0' -fill white -draw 'circle 120 110 120 40' -fill black \
  -draw 'circle 75 60 75 42' -draw 'circle 165 60 165 42' -draw 'ellipse 95 105 14 18 0 360' \
  -draw 'ellipse 145 105 14 18 0 360' "$work/t4.png"
convert -size 256x256 -seed 7 plasma:'#a0c0ff-#ffe0a0' -blur 0x3 "$work/t5.png"

caption() { # template word out
  case $1 in
    0) convert "$work/t0.png" -font "$font" -pointsize 34 -fill black -gravity south -annotate +0+18 "$2" "$3" ;;
    1) convert "$work/t1.png" -font "$font" -pointsize 30 -fill '#203040' -gravity south -annotate +0+28 "$2" "$3" ;;
    2) convert "$work/t2.png" -font "$font" -pointsize 40 -fill '#802040' -gravity north -annotate +0+30 "$2" "$3" ;;
    3) convert "$work/t3.png" -font "$font" -pointsize 26 -fill white -stroke black -strokewidth 1 \
         -gravity center -annotate +0+8 "$2" "$3" ;;
    4) convert "$work/t4.png" -font "$font" -pointsize 28 -fill black -gravity south -annotate +0+14 "$2" "$3" ;;
    5) convert "$work/t5.png" -font "$font" -pointsize 36 -fill white -stroke black -strokewidth 2 \
         -gravity south -annotate +0+24 "$2" "$3" ;;
  esac
}

n=0
for t in 0 1 2 3 4 5; do
  for ((w = 0; w < per_template; w++)); do
    id=t$t-w$w
    # one in six is kept as WebP, as chat programs save them
    if ((n % 6 == 5)); then ext=webp; else ext=png; fi
    caption "$t" "${words[w]}" "$work/$id.png"
    if [ "$scale" != 100 ]; then mogrify -resize "$scale%" "$work/$id.png"; fi
    if [ $ext = webp ]; then
      convert "$work/$id.png" -quality 80 "$folder/$id.webp"
    else
      cp "$work/$id.png" "$folder/$id.png"
    fi
    # a copy beside half of them, of each kind in turn
    size=$((sizes[t] * scale / 100))
    case $((n % 10)) in
      0) convert "$work/$id.png" -quality 70 "$folder/$id~again.jpg" ;;
      2) convert "$work/$id.png" -resize 50% "$folder/$id~half.png" ;;
      4) convert "$work/$id.png" -resize 200% -quality 85 "$folder/$id~double.jpg" ;;
      6) if [ $ext = webp ]; then convert "$folder/$id.webp" "$folder/$id~png.png"
         else convert "$work/$id.png" -quality 75 "$folder/$id~webp.webp"; fi ;;
      8) convert "$work/$id.png" -resize $((size * 3 / 4))x -quality 80 "$folder/$id~small.jpg" ;;
    esac
    # the WebP stickers' own copy as PNG
    if [ $ext = webp ] && ((n % 10 != 6)); then convert "$folder/$id.webp" "$folder/$id~png.png"; fi
    n=$((n + 1))
  done
done
echo "made $n stickers and $(find "$folder" -name '*~*' | wc -l) copies in $folder"
