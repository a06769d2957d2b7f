#!/usr/bin/env bash
# Sets up, builds and starts the simulator with the bundled aircraft and
# scenery. Extra arguments go to kex (for example --scale 2 or -d).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build/normal >/dev/null
cmake --build build/normal -j"$(nproc)"
exec build/normal/kex --data data "$@"
