#!/usr/bin/env bash
# An output never replaces a file the user cannot write, nor one in a
# directory the user cannot write, however the path reaches it: the run is
# refused (status 2) with the reason, and the file stays as it was. Root may
# write anything, so as root the cases run as nobody; where that cannot be
# done the test is skipped (status 77).
# Usage: output_access.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data="$src/tests/baseline/data"
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 || { echo "SKIP: no way to run as nobody"; exit 77; }
    as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    "${as_nobody[@]}" test -x "$kex" -a -r "$data/bipe.par" -a -r "$0" ||
        { echo "SKIP: nobody cannot reach the program or its data"; exit 77; }
    rm -rf "$work"   # exec runs no exit trap
    exec "${as_nobody[@]}" env HOME=/ bash "$0" "$kex" "$src"
fi
on_exit='chmod -R u+w "$work"'
cd "$work"
keep_going

echo keep >p.csv
chmod 444 p.csv
ln -s p.csv p-link
mkdir ro
echo keep >ro/w.csv
chmod 666 ro/w.csv
chmod 555 ro
echo keep >ok.csv
# option, path, what the refusal says (empty: the run is allowed)
while read -r option path reason; do
    status=0
    "$kex" --headless --data "$data" --keys "1 9 +200 q Esc" "$option" "$path" >out.txt 2>err.txt || status=$?
    if [ -z "$reason" ]; then
        [ "$status" = 0 ] || { fail "$option $path: status $status, not 0"; cat err.txt; }
        continue
    fi
    [ "$status" = 2 ] || fail "$option $path: status $status, not 2"
    grep -q -- "$reason" err.txt || { fail "$option $path: the reason is not given"; cat err.txt; }
done <<'CASES'
--log p.csv the file cannot be written
--screenshot p-link the file cannot be written
--record p.csv the file cannot be written
--log ro/w.csv its directory .*/ro cannot be written
--log ok.csv
CASES
[ "$(cat p.csv)" = keep ] && [ "$(cat ro/w.csv)" = keep ] || fail "a refused output changed its file"
head -n1 ok.csv | grep -q '^frame,' || fail "a writable file was not replaced by the log"
! ls -a . ro | grep -q '\.kex-' || fail "a temporary file was left behind"

[ $failures = 0 ] || exit 1
echo "PASS: outputs the user cannot write are refused"
