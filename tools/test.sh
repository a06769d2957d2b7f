#!/usr/bin/env bash
# Sets up, builds and runs every test twice: in the normal build, and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer (any report
# fails) that leaves the SDL window host out, so the emulated PC is shown
# to build and pass its tests without SDL. Then a short soak run, the web
# page built and tested in a real browser, and every fuzz target for about
# 20 s (tools/fuzz.sh; a finding fails). Prints a line per build and the
# full output of what failed only: a failed stage names every test that
# failed in it, with the counts of all its tests. JOBS limits the parallel build and test
# jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=${JOBS:-$(nproc)}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for kind in normal sanitize; do
  dir=build/$kind
  mkdir -p "$dir"
  flags="-DKEX_SANITIZE=OFF -DKEX_WINDOW=ON"
  # The sanitizer build is also the debug build, where the drawing
  # primitives check their argument conditions.
  [ $kind = sanitize ] && flags="-DKEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DKEX_WINDOW=OFF"
  start=$(date +%s)
  if ! { cmake -S . -B "$dir" $flags && cmake --build "$dir" -j"$jobs"; } >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    echo "== $kind: BUILD FAILED"
    status=1
    continue
  fi
  # The window tests run in real time under Xvfb, where a loaded machine can
  # make one miss its moment: they get up to three tries; the rest one.
  # Both batches always run; a failed test's output is in its batch's log.
  failed=0
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure -E '^window_' >"$dir/test.log" 2>&1 || failed=1
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure -R '^window_' --repeat until-pass:3 \
      >"$dir/window.log" 2>&1 || failed=1
  # The counts of both batches ("98% tests passed, 2 tests failed out of 400").
  counts=$(cat "$dir/test.log" "$dir/window.log" |
           awk '/tests passed, .* tests failed out of/ {failed += $4; total += $NF}
                END {print failed + 0, total + 0}')
  read -r failures total <<<"$counts"
  if [ $failed = 0 ]; then
    result="$total tests passed"
  else
    # What the failed tests printed (the passing ones' lines left out), then
    # every failed test by name: ctest's FAILED lists, not the tests that did
    # not run (disabled or skipped).
    for log in "$dir/test.log" "$dir/window.log"; do
      grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .* (Passed|Not Run \(Disabled\)) )' "$log" || true
    done
    result="FAILED: $failures of $total tests failed:"
    result+=$(cat "$dir/test.log" "$dir/window.log" |
              awk '/^The following tests FAILED:/ {on = 1; next}
                   on && /^[[:space:]]*[0-9]+ - / {sub(/^[[:space:]]+/, ""); printf "\n  %s", $0; next}
                   {on = 0}')
    [ "$failures" != 0 ] || result+=" (ctest failed without a failed test: see $dir/test.log, $dir/window.log)"
    status=1
  fi
  echo "== $kind: $result ($(( $(date +%s) - start )) s)"
done

# The soak run, short: 100,000 frames of random flying in the normal build
# (tools/soak.sh runs the full 1,000,000 by hand).
start=$(date +%s)
if [ ! -x build/normal/kex ]; then
  echo "== soak: not run: the normal build failed"
  status=1
elif tools/soak.sh 100000 16061 build/normal/kex >build/soak.log 2>&1; then
  echo "== soak: $(grep -E '^soak: status' build/soak.log | sed 's/^soak: //') ($(( $(date +%s) - start )) s)"
else
  cat build/soak.log
  echo "== soak: FAILED"
  status=1
fi

# The web page: built with Emscripten into build/web and tested in a real
# browser against the normal build's headless pictures and telemetry.
start=$(date +%s)
browser=$(command -v chromium-headless-shell || command -v chromium || true)
if ! command -v em++ >/dev/null || [ -z "$browser" ]; then
  # Under CI a missing tool is a failure; by hand the stage is skipped.
  if [ -n "${CI:-}" ]; then
    echo "== web: FAILED: no em++ or no chromium (tools/setup.sh installs emscripten and chromium-headless-shell)"
    status=1
  else
    echo "== web: SKIPPED, not tested: no em++ or no chromium (tools/setup.sh installs emscripten and chromium-headless-shell)"
  fi
elif [ ! -x build/normal/kex ]; then
  echo "== web: not run: the normal build failed"
  status=1
elif ! tools/web.sh >build/web.log 2>&1; then
  cat build/web.log
  echo "== web: BUILD FAILED"
  status=1
elif python3 tests/web/browser_test.py build/normal/kex . >build/web/test.log 2>&1; then
  echo "== $(tail -n1 build/web/test.log) ($(( $(date +%s) - start )) s)"
else
  cat build/web/test.log
  echo "== web: FAILED"
  status=1
fi

# The sticks' latency in the window: a benchmark, its figures printed; it
# fails only when it cannot run, never on a time.
start=$(date +%s)
if [ ! -x build/normal/kex ] || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "== latency: not run: no normal build, Xvfb or xdotool"
  [ -z "${CI:-}" ] || status=1
elif bench/stick_latency.sh build/normal/kex . 10 1 >build/latency.log 2>&1; then
  sed 's/^/   /' build/latency.log | grep 'event to present' || true
  echo "== latency: figures above ($(( $(date +%s) - start )) s)"
else
  cat build/latency.log
  echo "== latency: FAILED to run"
  status=1
fi

# The fuzz targets, each from its seed corpus.
FUZZ_JOBS=${FUZZ_JOBS:-$(( jobs < 4 ? jobs : 4 ))} tools/fuzz.sh || status=1
exit $status
