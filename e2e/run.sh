#!/usr/bin/env bash
# Runs the end-to-end tests against the test build (MEME_APP_BIN) in a private Xvfb server.
# Builds nothing: configure build-e2e with -DMEME_AUTOMATION=ON and build it first.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export MEME_APP_BIN="${MEME_APP_BIN:-$here/../build-e2e/src/host/gtk/nuonuo-meme}"
limit="${MEME_E2E_TIMEOUT:-900}"

if [ ! -x "$MEME_APP_BIN" ]; then
  echo "e2e: no test build at $MEME_APP_BIN" >&2
  echo "e2e: build it with -DMEME_AUTOMATION=ON (see scripts/test), or set MEME_APP_BIN" >&2
  exit 2
fi
for tool in Xvfb WebKitWebDriver xdotool node; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing: run scripts/bootstrap" >&2; exit 2; }
done

work="$(mktemp -d)"
xvfb=""
suite=""
cleanup() {
  # The suite runs in its own process group (timeout's): end whatever it left running.
  [ -n "$suite" ] && kill -KILL -- "-$suite" 2>/dev/null || true
  [ -n "$xvfb" ] && kill -KILL "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
  sleep 0.1
done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
echo "e2e: $MEME_APP_BIN on display $DISPLAY"

# One window at a time: the tests look for windows by title on the shared display.
timeout -s KILL "$limit" node --test --test-concurrency=1 --test-reporter=spec "$here"/*.test.mjs &
suite=$!
status=0
wait "$suite" || status=$?
[ "$status" -eq 137 ] && echo "e2e: the suite did not finish within $limit s and was killed" >&2
exit "$status"
