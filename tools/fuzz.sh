#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan, every
# report fatal) in build/fuzz and runs each for FUZZ_SECONDS (default 20)
# from its seed corpus, FUZZ_JOBS at a time (default: the cores, at most 4).
# What a run finds goes to build/fuzz/findings/ (reproduce with
# build/fuzz/fuzz_NAME FILE); new inputs go to a fresh build/fuzz/corpus/,
# never into fuzz/corpus/. Prints a line per target; exits 1 on a finding
# or a failed build. Usage: tools/fuzz.sh [TARGET...] (default: all).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-20}
cores=$(nproc)
parallel=${FUZZ_JOBS:-$(( cores < 4 ? cores : 4 ))}
dir=$root/build/fuzz

if ! command -v clang++ >/dev/null; then
  echo "== fuzz: FAILED: no clang++ (tools/setup.sh installs clang and libclang-rt-dev)"
  exit 1
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

mkdir -p "$dir"
if ! { cmake -S . -B "$dir" -DKEX_FUZZ=ON -DKEX_WINDOW=OFF -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$dir" -j"$parallel" --target "${targets[@]}"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  echo "== fuzz: BUILD FAILED"
  exit 1
fi

rm -rf "$dir/corpus" "$dir/findings" "$dir/scratch"
mkdir -p "$dir/corpus" "$dir/findings" "$dir/scratch"
# Each fuzzing process makes its scratch directory here (a run that found
# something leaves its own behind).
export TMPDIR=$dir/scratch
# One target: a fresh corpus first (libFuzzer adds what it finds to the
# first directory), the seeds second. Status 0 when nothing was found.
run_one() {
  local t=$1
  mkdir -p "$dir/corpus/$t"
  (cd "$dir" && "./$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/findings/$t-" "$dir/corpus/$t" "$root/fuzz/corpus/$t") \
      >"$dir/$t.log" 2>&1
}

status=0
pids=()
names=()
start=$(date +%s)
report() {   # the target of pids[0]
  local t=${names[0]}
  if wait "${pids[0]}"; then
    echo "== fuzz $t: nothing found in ${seconds} s ($(grep -oE '^Done [0-9]+ runs' "$dir/$t.log" | cut -d' ' -f2) runs)"
  else
    tail -n 60 "$dir/$t.log"
    echo "== fuzz $t: FOUND A FAULT (log $dir/$t.log; input in $dir/findings/)"
    status=1
  fi
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}
for t in "${targets[@]}"; do
  [ ${#pids[@]} -ge "$parallel" ] && report
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
while [ ${#pids[@]} -gt 0 ]; do report; done
echo "== fuzz: ${#targets[@]} targets, $(( $(date +%s) - start )) s"
exit $status
