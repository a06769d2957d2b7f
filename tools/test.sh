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
  flags="-DKEX_SANITIZE=OFF"
  # The sanitizer build is also the debug build, where the drawing
  # primitives check their argument conditions.
  [ $kind = sanitize ] && flags="-DKEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
  echo "== $kind build"
  cmake -S . -B "$dir" $flags >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $kind tests"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure
done
