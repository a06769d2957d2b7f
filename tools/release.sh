#!/usr/bin/env bash
# Builds the program alone (the kex target), Release with link-time
# optimisation, in build/release (or the directory given), and prints its
# path. The tests are left out of the build (KEX_TESTS=OFF), so that it
# needs only what tools/setup.sh fly installs. Two at once wait for each
# other.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/release}
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DKEX_TESTS=OFF >/dev/null
cmake --build "$dir" --target kex -j4 >/dev/null
echo "$(cd "$dir" && pwd)/kex"
