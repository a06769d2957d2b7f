#!/usr/bin/env bash
# The intro screen's picture, data/intro.raw, is what tools/make_intro.py
# paints.
# Usage: intro_data.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
python3 "$src/tools/make_intro.py" "$work/intro.raw" >/dev/null
cmp "$work/intro.raw" "$src/data/intro.raw" ||
    { echo "FAIL: data/intro.raw differs from what tools/make_intro.py paints; run it"; exit 1; }
echo "PASS: intro.raw is what tools/make_intro.py paints"
