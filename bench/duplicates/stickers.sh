#!/usr/bin/env bash
# find_duplicates over generated stickers (make_stickers.sh), made once under a folder kept while
# its marker is there: the groups formed, the false ones, the copies found.
#   bench/duplicates/stickers.sh [FOLDER [WORDS_PER_TEMPLATE [SCALE]]]
set -euo pipefail
cd "$(dirname "$0")/../.."
folder=${1:-/tmp/meme-bench-stickers}
words=${2:-60}
scale=${3:-100}
ready=$folder/.ready-$words-$scale
if [ ! -e "$ready" ]; then
  rm -rf "$folder"
  bench/duplicates/make_stickers.sh "$folder" "$words" "$scale"
  : >"$ready"
fi
build/bench/duplicates/bench_sticker_groups "$folder"
