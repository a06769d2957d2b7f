#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for kind in normal sanitize; do
  dir=build/$kind
  flag=OFF
  [ $kind = sanitize ] && flag=ON
  echo "== $kind build"
  cmake -S . -B "$dir" -DKEX_SANITIZE=$flag >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $kind tests"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure
done
