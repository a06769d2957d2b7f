#!/usr/bin/env bash
# The shipped data directory passes the data checker: kex --check data/
# reports nothing and exits 0; so does kex --check from the source tree's
# root, which holds no aircraft, so that a flight from there flies data/.
# Usage: check_data.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
if ! "$kex" --check "$src/data"; then
    echo "FAIL: kex --check data reports faults (above)"
    exit 1
fi
if ! (cd "$src" && "$kex" --check); then
    echo "FAIL: kex --check from the source tree's root does not check data/ (above)"
    exit 1
fi
echo "PASS: data/ is clean"
