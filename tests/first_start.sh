#!/usr/bin/env bash
# A first start without --data, where no aircraft is (the checkout's root),
# flies the data the program was built with and says which; a directory
# with any .par or .dat file is used as it is.
# Usage: first_start.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
script="1 9 +220 Down*3 +60 q Esc"
keep_going

mkdir "$work/empty"
status=0
(cd "$work/empty" && "$kex" --headless --keys "$script" --screenshot "$work/first.png") \
    >"$work/first.txt" 2>"$work/first.err" || status=$?
[ $status = 0 ] || { fail "a first start ended with status $status"; cat "$work/first.err"; }
data=$(cd "$src/data" && pwd -P)
[ "$(grep -c "flying the data in $data\$" "$work/first.err")" = 1 ] ||
    { fail "a first start does not say once which data it flies"; cat "$work/first.err"; }
"$kex" --headless --data "$src/data" --keys "$script" --screenshot "$work/given.png" >/dev/null
cmp -s "$work/first.png" "$work/given.png" || fail "a first start does not fly the built-in data"

# Only bipe.dat, no .par: this directory is flown, as before.
mkdir "$work/dat_only"
cp "$src/data/bipe.dat" "$work/dat_only/"
status=0
(cd "$work/dat_only" && "$kex" --headless --keys "$script") >"$work/dat.txt" 2>"$work/dat.err" ||
    status=$?
! grep -q "flying the data" "$work/dat.err" || fail "a directory with a .dat was not used"
grep -q "kex bipe  bipe.dat" "$work/dat.txt" || fail "bipe.dat without a .par did not fly"
[ $status = 0 ] || { fail "bipe.dat without a .par: status $status"; cat "$work/dat.err"; }

[ $failures = 0 ] || exit 1
echo "PASS: a first start flies the built-in data"
