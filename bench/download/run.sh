#!/usr/bin/env bash
# bench/download/run.sh [RUNS]: download_update of a 50 MB installer through meme-cmd, against
# `curl -o` of the same file from the same loopback server. Prints median times, their ratio and
# the peak resident memory of each. Needs build/tools/meme-cmd/meme-cmd, curl, node, /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-9}
cmd=${MEME_CMD_BIN:-build/tools/meme-cmd/meme-cmd}
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT

head -c $((50 << 20)) /dev/urandom >"$work/installer"
node bench/download/server.mjs "$work/installer" >"$work/port" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/file"
export XDG_DATA_HOME="$work/data"
updates="$XDG_DATA_HOME/com.nuonuo.app/updates"

# Prints "seconds peak-KiB" of one run of the command.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000))e-6 $(cat "$work/time")"
}
ours() {
  rm -rf "$updates"
  MEME_UPDATE_BASE_URL=http://127.0.0.1 measure "$cmd" download_update "{\"downloadUrl\":\"$url\"}"
  cmp -s "$updates/update.exe" "$work/installer" || { echo "download_update: wrong bytes" >&2; exit 1; }
}
theirs() {
  rm -f "$work/curl.out"
  measure curl -s -o "$work/curl.out" "$url"
}

ours >/dev/null
theirs >/dev/null
: >"$work/ours"
: >"$work/theirs"
for _ in $(seq "$runs"); do
  ours >>"$work/ours"
  theirs >>"$work/theirs"
done

median() { sort -g | awk '{ v[NR] = $1 + 0 } END { printf "%.3f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { awk '$2 > m { m = $2 } END { print m }'; }
t_ours=$(cut -d' ' -f1 "$work/ours" | median)
t_curl=$(cut -d' ' -f1 "$work/theirs" | median)
echo "50 MB from loopback, median of $runs runs"
echo "  download_update (meme-cmd): ${t_ours} s, peak RSS $(peak <"$work/ours") KiB"
echo "  curl -o:                    ${t_curl} s, peak RSS $(peak <"$work/theirs") KiB"
awk -v a="$t_ours" -v b="$t_curl" 'BEGIN { printf "  ratio download_update / curl: %.2f\n", (b > 0 ? a / b : 0) }'
