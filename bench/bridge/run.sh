#!/usr/bin/env bash
# Runs the host's benchmarks (bench/bridge/run.mjs) in a private Xvfb server; arguments go to it.
# Builds nothing: needs the test program (MEME_APP_BIN, default build's automation/nuonuo-meme)
# for the bridge measures and the shipped build (MEME_SHIPPED_BIN, default build) and chromium
# for startup.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
limit="${MEME_BENCH_TIMEOUT:-1200}"

for tool in Xvfb node cc; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 2; }
done

exec "$here/../../scripts/in-private-xvfb" "$limit" node "$here/run.mjs" "$@"
