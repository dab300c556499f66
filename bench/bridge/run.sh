#!/usr/bin/env bash
# Runs the host's benchmarks (bench/bridge/run.mjs) in a private Xvfb server; arguments go to it.
# Builds nothing: needs the test build (MEME_APP_BIN, default build-e2e) for the bridge
# measures and the shipped build (MEME_SHIPPED_BIN, default build) and chromium for startup.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
limit="${MEME_BENCH_TIMEOUT:-1200}"

for tool in Xvfb node cc; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 2; }
done

work="$(mktemp -d)"
xvfb=""
suite=""
cleanup() {
  # The benchmark runs in its own process group (timeout's): end whatever it left running.
  [ -n "$suite" ] && kill -KILL -- "-$suite" 2>/dev/null || true
  [ -n "$xvfb" ] && { kill -KILL "$xvfb"; wait "$xvfb"; } 2>/dev/null || true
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

timeout -s KILL "$limit" node "$here/run.mjs" "$@" &
suite=$!
status=0
wait "$suite" || status=$?
[ "$status" -eq 137 ] && echo "bench: did not finish within $limit s and was killed" >&2
exit "$status"
