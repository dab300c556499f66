#!/usr/bin/env bash
# Runs the end-to-end tests against the test build (MEME_APP_BIN) in a private Xvfb server.
# Builds nothing: build the test program first (scripts/build build -DMEME_AUTOMATION=ON).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export MEME_APP_BIN="${MEME_APP_BIN:-$here/../build/src/host/gtk/automation/nuonuo-meme}"
limit="${MEME_E2E_TIMEOUT:-900}"

if [ ! -x "$MEME_APP_BIN" ]; then
  echo "e2e: no test build at $MEME_APP_BIN" >&2
  echo "e2e: build it (scripts/build build -DMEME_AUTOMATION=ON), or set MEME_APP_BIN" >&2
  exit 2
fi
for tool in Xvfb WebKitWebDriver xdotool xclip openbox node; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing: run scripts/bootstrap" >&2; exit 2; }
done

echo "e2e: $MEME_APP_BIN"
# One window at a time: the tests look for windows by title on the shared display.
exec "$here/../scripts/in-private-xvfb" "$limit" \
  node --test --test-concurrency=1 --test-reporter=spec "$here"/*.test.mjs
