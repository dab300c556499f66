#!/usr/bin/env bash
# For scripts/wine-run --script, under scripts/in-private-xvfb: runs one Windows program on that X
# server, so it can open real windows (Wine without a display opens none).
set -euo pipefail
export DISPLAY=$MEME_WINDOW_DISPLAY
exec wine "$@"
