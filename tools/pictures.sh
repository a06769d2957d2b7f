#!/usr/bin/env bash
# Makes the README's pictures from headless runs of the bundled data.
# Usage: tools/pictures.sh [KEX_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
kex=${1:-build/normal/kex}
out=docs/pictures
mkdir -p "$out"
shot() {  # NAME SCRIPT
    "$kex" --headless --data data --keys "$2" --screenshot "$out/$1.png" >/dev/null
}
shot ground "+30"
shot climb "9 +220 Down*4 +60 Right*6 +40"
shot report "9 +60 q"
# The scenery: standing at the start, looking up at the clouds as the
# aircraft climbs, the chase view along the runway during the take-off run, and
# looking back across the panorama's seam from beyond the runway.
shot scenery-standing "1 +30"
shot scenery-climb "1 9 +200 Down*4 +80"
shot scenery-chase "1 c 9 +100"
shot scenery-seam "1 Home*60 +30"
echo "pictures in $out"
