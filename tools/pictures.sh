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
# The biplane: standing, rolling and climbing in the chase view, banked in
# the pilot's view (the observer stepped towards it) and in the chase view.
shot aircraft-standing "1 +2"
shot aircraft-chase-rolling "1 9 +100 c +100 Right*3 +1"
shot aircraft-chase-climb "1 9 +150 Down*6 +40 c +60"
shot aircraft-banked "1 9 +150 Down*6 +20 Left*14 +25 Home*55 +1"
shot aircraft-chase-banked "1 9 +150 Down*6 +40 c +60 Right*20 +20"
echo "pictures in $out"
