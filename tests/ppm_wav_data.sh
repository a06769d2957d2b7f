#!/usr/bin/env bash
# The shipped data/ppm-flight.wav is what tools/make_ppm_wav.py makes of
# its description, and the tool refuses descriptions it cannot record.
# Usage: ppm_wav_data.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
tool="$src/tools/make_ppm_wav.py"
out_name=bad.wav
. "$src/tests/support/tool_check.bash"

python3 "$tool" "$src/tools/ppm/flight.txt" "$work/flight.wav"
cmp "$work/flight.wav" "$src/data/ppm-flight.wav" ||
    { echo "FAIL: data/ppm-flight.wav differs from its description; run tools/make_ppm_wav.py"; exit 1; }

refuse "no length" $'@1 tx:1=0.5'
refuse "time going back" $'length 2\n@1 tx:1=0.5 @0.5 tx:2=0'
refuse "a channel past 8" $'length 2\ntx:9=0.5'
refuse "a value past the stick's travel" $'length 2\ntx:1=1.5'
echo "PASS: ppm-flight.wav matches its description"
