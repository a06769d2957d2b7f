#!/usr/bin/env bash
# The bundled backgnd.dat is what tools/make_scenery.py makes of its
# description, and the tool refuses descriptions the file cannot show.
# Usage: scenery_data.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
tool="$src/tools/make_scenery.py"
out_name=bad.dat
. "$src/tests/support/tool_check.bash"

python3 "$tool" "$src/tools/scenery/backgnd.txt" "$work/backgnd.dat"
cmp "$work/backgnd.dat" "$src/data/backgnd.dat" ||
    { echo "FAIL: data/backgnd.dat differs from its description; run tools/make_scenery.py"; exit 1; }

refuse "two spans on one row" $'feature a 4\n700..690 1..2\nfeature b 12\n690..680 5..6'
refuse "runway colour on the ground" $'feature a 8\n650..630 1..2'
refuse "a span on the runway's rows" $'feature a 12\n645..630 1..2'
refuse "columns past the seam" $'feature a 4\n700..690 2500..2600'
refuse "rows above the panorama" $'feature a 4\n1280..1200 1..2'
refuse "an unknown colour" $'feature a 5\n700..690 1..2'
refuse "a span before any feature" $'700..690 1..2'
echo "PASS: backgnd.dat matches its description"
