#!/usr/bin/env bash
# The include rules: pc/ (the machine) includes nothing above it; host/
# includes pc/ and nothing of the simulator; the simulator's folders include
# pc/ but never host/ (program/ wires the two together).
# Usage: layering.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
src=$2
status=0
check() {   # folder, forbidden include prefixes (regex)
    local folder=$1 pattern=$2 found
    found=$(grep -EHn "#include \"($pattern)/" "$src/$folder"/*.cpp "$src/$folder"/*.h 2>/dev/null || true)
    if [ -n "$found" ]; then
        echo "FAIL: $folder/ includes what it must not:"
        echo "$found"
        status=1
    fi
}
sim="program|state|flight|aircraft|scenery|video|input|frontend"
check pc "host|$sim"
check host "$sim"
for folder in state flight aircraft scenery video input frontend; do
    check "$folder" "host|program"
done
[ $status -eq 0 ] && echo "layering: ok"
exit $status
