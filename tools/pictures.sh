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
echo "pictures in $out"
