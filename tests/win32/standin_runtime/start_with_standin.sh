#!/usr/bin/env bash
# start_with_standin.sh PROGRAM.exe STANDIN.dll START_PAGE_FILE VERSION, run by scripts/wine-run
# --script under scripts/in-private-xvfb: installs the stand-in runtime where the program's loader
# looks for WebView2, starts the program, and checks what the stand-in saw and got answered.
# The stand-in's first environment and first controller fail, so the start is tried three times.
# Then a picture is dropped on the page and kept, the renderer ends (the page is loaded again)
# and the browser process ends (a new view is made), and the bridge answers after each.
set -euo pipefail
exe=$1 standin=$2 start_page=$3 version=$4
export DISPLAY=${MEME_WINDOW_DISPLAY:?run under scripts/in-private-xvfb and scripts/wine-run}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The Windows name of a file here: the build machine's / is drive Z:.
win() {
  local name="Z:$1"
  printf '%s' "${name//\//\\}"
}

# An installed runtime: its version folder registered machine-wide under EdgeUpdate.
runtime='C:\Program Files (x86)\Microsoft\EdgeWebView\Application\120.0.2210.91'
install="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView/Application/120.0.2210.91"
mkdir -p "$install/EBWebView/x64"
cp "$standin" "$install/EBWebView/x64/EmbeddedBrowserWebView.dll"
wine reg add \
  'HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
  /v EBWebView /t REG_SZ /d "$runtime" /f >/dev/null 2>&1

# A folder with one tagged picture and a file that is no picture.
mkdir "$work/pics"
picture_name='猫_taged_可爱.png'
printf '\x89PNG\r\n\x1a\n stand-in picture \x00\xff' >"$work/pics/$picture_name"
echo notes >"$work/pics/readme.txt"
folder=$(win "$work/pics")
json_folder=${folder//\\/\\\\}
# Past the cap of pictures answered from memory: streamed. Out of the folder, which is scanned.
mkdir "$work/large"
{
  printf 'GIF89a'
  head -c $((5 * 1024 * 1024)) /dev/zero
} >"$work/large/big.gif"
# A real PNG (1 x 1) elsewhere, to be dropped.
mkdir "$work/elsewhere"
dropped_name='拖入.png'
base64 -d >"$work/elsewhere/$dropped_name" <<<'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=='
# Dropped on the view made after the browser process ended: its drops are taken too.
second_name='再拖入.gif'
base64 -d >"$work/elsewhere/$second_name" <<<'R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7'

# encodeURIComponent, on UTF-8 bytes
encode() {
  local LC_ALL=C text=$1 out='' c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
    [a-zA-Z0-9.~_!*\'\(\)-]) out+=$c ;;
    *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}
picture_url="http://asset.localhost/$(encode "$folder\\$picture_name")"
big_url="http://asset.localhost/$(encode "$(win "$work/large/big.gif")")"

cat >"$work/script" <<EOF
fail_environment 0x80004005
fail_controller 0x80004004
request http://app.localhost/ $(win "$work/page.out")
request $picture_url $(win "$work/picture.out")
send 1 $(win "$work/version.out") {"cmd":"get_app_version","args":{}}
wait_for $(win "$work/second-start.done")
send 2 $(win "$work/scan.out") {"cmd":"scan_folder","args":{"folderPath":"$json_folder"},"parts":true}
request $big_url $(win "$work/big.out")
drop $(win "$work/elsewhere/$dropped_name")
send 3 $(win "$work/dropped.out") {"cmd":"import_dropped","args":{"folderPath":"$json_folder"}}
fail_process 1
send 4 $(win "$work/version-reloaded.out") {"cmd":"get_app_version","args":{}}
fail_process 0
send 5 $(win "$work/version-remade.out") {"cmd":"get_app_version","args":{}}
drop $(win "$work/elsewhere/$second_name")
send 6 $(win "$work/dropped-again.out") {"cmd":"import_dropped","args":{"folderPath":"$json_folder"}}
close
EOF

MEME_STANDIN_SCRIPT=$(win "$work/script") MEME_STANDIN_LOG=$(win "$work/log") \
  timeout -s KILL 240 wine "$exe" >"$work/stdout" 2>"$work/stderr" &
program=$!
# A second start while the first runs hands over to it and ends with 0, before it makes any
# web view of its own; the first one's script waits until it has.
second_status=none
for _ in $(seq 600); do
  grep -s -q -x -F 'reply 1 ok' "$work/log" && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if grep -s -q -x -F 'reply 1 ok' "$work/log"; then
  environments=$(grep -c -F 'environment requested' "$work/log" || true)
  second_status=0
  timeout -s KILL 60 wine "$exe" >"$work/second.stdout" 2>"$work/second.stderr" || second_status=$?
  second_environments=$(grep -c -F 'environment requested' "$work/log" || true)
fi
touch "$work/second-start.done"
# Its error box would wait for a person: once the program says why it stops, it is ended.
while kill -0 "$program" 2>/dev/null; do
  if grep -s -q -F 'error while running the application' "$work/stderr"; then
    kill -TERM "$program" 2>/dev/null || true
    break
  fi
  sleep 0.5
done
status=0
wait "$program" || status=$?
touch "$work/log"

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# These lines, in this order (others may come between).
expected=(
  'browser extensions 0'
  'environment fails with 0x80004005'
  'environment made'
  'controller requested in "糯糯表情包管理器"'
  'controller fails with 0x80004004'
  'environment made'
  'controller requested in "糯糯表情包管理器"'
  'controller made'
  'external drop 1'
  'visible 1'
  'navigate http://app.localhost/'
  'navigation starting http://app.localhost/ allowed'
  'response http://app.localhost/ 200 text/html; charset=utf-8'
  "response $picture_url 200 image/png"
  "sent 1 {\"cmd\":\"get_app_version\",\"args\":{}}"
  'reply 1 ok'
  "waiting for $(win "$work/second-start.done")"
  "sent 2 {\"cmd\":\"scan_folder\",\"args\":{\"folderPath\":\"$json_folder\"},\"parts\":true}"
  'reply 2 ok'
  "stream $big_url agile"
  "response $big_url 200 image/gif"
  'dropped 1 files'
  'event pictures_dropped'
  'reply 3 ok'
  'process fails: kind 1'
  'navigate http://app.localhost/'
  'navigation starting http://app.localhost/ allowed'
  'reply 4 ok'
  'process fails: kind 0'
  'controller closed'
  'environment made'
  'controller requested in "糯糯表情包管理器"'
  'controller made'
  'external drop 1'
  'visible 1'
  'navigate http://app.localhost/'
  'navigation starting http://app.localhost/ allowed'
  'reply 5 ok'
  'dropped 1 files'
  'event pictures_dropped'
  'reply 6 ok'
  'close'
  'controller closed'
)
at=0
for line in "${expected[@]}"; do
  found=$(tail -n "+$((at + 1))" "$work/log" | grep -n -m 1 -F -x -- "$line" | cut -d: -f1 || true)
  if [ -z "$found" ]; then
    fail "no line \"$line\" after line $at of the stand-in's log"
    break
  fi
  at=$((at + found))
done

# Set once the view exists, before the first navigation.
for line in 'setting IsScriptEnabled 1' 'setting IsWebMessageEnabled 1' \
  'setting AreDefaultScriptDialogsEnabled 0' 'setting IsStatusBarEnabled 0' \
  'setting AreDefaultContextMenusEnabled 0' 'setting AreHostObjectsAllowed 0' \
  'setting IsZoomControlEnabled 0' 'setting IsPinchZoomEnabled 0' 'background ff0f0f23' \
  'filter http://app.localhost/* 0' 'filter http://asset.localhost/* 0'; do
  found=$(grep -n -m 1 -F -x -- "$line" "$work/log" | cut -d: -f1 || true)
  navigated=$(grep -n -m 1 -F -x -- 'navigate http://app.localhost/' "$work/log" | cut -d: -f1 || true)
  if [ -z "$found" ] || [ -z "$navigated" ] || [ "$found" -gt "$navigated" ]; then
    fail "no \"$line\" before the first navigation"
  fi
done

# Each environment gets the profile folder, an absolute path ending in EBWebView.
profiles=$(grep -c -E '^environment requested: runtime 0, profile [A-Za-z]:\\.*\\com\.nuonuo\.app\\EBWebView$' \
  "$work/log" || true)
[ "$profiles" = 4 ] || fail "4 environments with the profile folder expected, saw $profiles"
[ "$(grep -c -F 'trying again' "$work/stderr" || true)" = 2 ] ||
  fail "the program does not say twice that it tries again"

cmp -s "$work/page.out" "$start_page" || fail "the start page is not the stored index.html"
cmp -s "$work/picture.out" "$work/pics/$picture_name" || fail "the picture's bytes differ"
[ "$(cat "$work/version.out" 2>/dev/null)" = "\"$version\"" ] ||
  fail "get_app_version answered $(cat "$work/version.out" 2>/dev/null), not \"$version\""
# One part (next 0) of one picture, the text file left out; its tags "可爱" are units 8 to 10.
printf '[0,1,"%s\\\\"]\n%s080:' "$json_folder" "$picture_name" >"$work/scan.expected"
cmp -s "$work/scan.out" "$work/scan.expected" ||
  fail "scan_folder answered $(cat "$work/scan.out" 2>/dev/null), not $(cat "$work/scan.expected")"

cmp -s "$work/big.out" "$work/large/big.gif" || fail "the streamed picture's bytes differ"
cmp -s "$work/pics/$dropped_name" "$work/elsewhere/$dropped_name" ||
  fail "the dropped picture was not kept in the folder"
grep -q -F "$dropped_name" "$work/dropped.out" ||
  fail "import_dropped answered $(cat "$work/dropped.out" 2>/dev/null)"
cmp -s "$work/pics/$second_name" "$work/elsewhere/$second_name" ||
  fail "the picture dropped on the new view was not kept: $(cat "$work/dropped-again.out" 2>/dev/null)"
for answer in version-reloaded version-remade; do
  [ "$(cat "$work/$answer.out" 2>/dev/null)" = "\"$version\"" ] ||
    fail "get_app_version answered $(cat "$work/$answer.out" 2>/dev/null) in $answer"
done

[ "$status" = 0 ] || fail "the program ended with status $status after WM_CLOSE"
[ "$second_status" = 0 ] ||
  fail "a second start ended with $second_status: $(cat "$work/second.stderr" 2>/dev/null)"
[ "${second_environments:-}" = "${environments:-x}" ] ||
  fail "the second start made a web view of its own"

if [ "$failed" = 1 ]; then
  echo "--- the stand-in's log:" >&2
  cat "$work/log" >&2
  echo "--- the program's stderr:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
echo "started against the stand-in runtime, answered it, and ended with status 0 after WM_CLOSE"
