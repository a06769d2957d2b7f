#!/usr/bin/env bash
# The shipped data directory passes the data checker: kex --check data/
# reports nothing and exits 0.
# Usage: check_data.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
if ! "$kex" --check "$src/data"; then
    echo "FAIL: kex --check data reports faults (above)"
    exit 1
fi
echo "PASS: data/ is clean"
