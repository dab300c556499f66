#!/usr/bin/env bash
# Runs the thumbnails benchmark (bench/thumbnails/run.mjs) in a private Xvfb server; arguments go
# to it. Builds nothing: needs the test program (MEME_APP_BIN, default build's
# automation/nuonuo-meme) and build/bench/thumbnails/bench_make_photo.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
limit="${MEME_BENCH_TIMEOUT:-1800}"

for tool in Xvfb WebKitWebDriver convert node; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 2; }
done

exec "$here/../../scripts/in-private-xvfb" "$limit" node "$here/run.mjs" "$@"
