#!/usr/bin/env bash
# The web page's gamepad latency by instrumentation (the page's latency=1,
# the stamps of KEX_LATENCY_LOG): builds the page (tools/web.sh), flies it
# in chromium's headless shell in normal mode, moves a test gamepad's stick
# MOVES times (default 40) at random moments, and prints from the pad's
# data to the frame that used it and on to the page's drawing of that
# frame's picture: median, 95th percentile and largest, in ms. A benchmark:
# it prints figures, it passes or fails on nothing but running.
# Usage: web_latency.sh SOURCE_DIR [MOVES]
set -euo pipefail
src=${1:-.}
moves=${2:-40}
"$src/tools/web.sh" >/dev/null
exec python3 "$src/tests/web/browser_test.py" --latency-only "$moves" "$src"
