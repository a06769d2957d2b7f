#!/usr/bin/env bash
# Pictures per second of the web page in normal mode: builds the page
# (tools/web.sh), flies it in chromium's headless shell paced by the page's
# clock, and prints the rate over SECONDS (default 10) of the page's
# animation-frame times.
# Usage: web_fps.sh SOURCE_DIR [SECONDS]
set -euo pipefail
src=${1:-.}
seconds=${2:-10}
"$src/tools/web.sh" >/dev/null
exec python3 "$src/tests/web/browser_test.py" --fps-only "$seconds" "$src"
