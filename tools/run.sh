#!/usr/bin/env bash
# Sets up, builds and starts the simulator with the bundled aircraft and
# scenery. Only what flying needs is installed (tools/setup.sh fly), and
# only the program is built, optimised (Release with link-time
# optimisation) in build/release, without the tests; the test builds keep
# their own directories. Extra arguments go to kex (for example --scale 2
# or -d).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh fly
tools/release.sh >/dev/null
exec build/release/kex --data data "$@"
