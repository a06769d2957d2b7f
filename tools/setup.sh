#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, if missing.
# With "fly" (tools/run.sh), only what building and flying the program
# needs; without it (tools/test.sh, CI) that and everything the tests, the
# benchmarks, the fuzzers and the web page need.
# Usage: tools/setup.sh [fly]
set -euo pipefail
fly=(g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev
     libasound2-dev)   # the window keeps ALSA's own messages quiet
rest=(libgtest-dev libbenchmark-dev libeigen3-dev
      xvfb x11-apps xauth xdotool python3
      # the fuzz targets (tools/fuzz.sh): clang and its libFuzzer runtime
      clang libclang-rt-dev
      # the instructions a flight frame in tools/bench.sh (callgrind)
      valgrind
      # the web page (tools/web.sh) and its test in a real browser
      emscripten node-acorn chromium-headless-shell)
case ${1:-} in
  fly) packages=("${fly[@]}") ;;
  "") packages=("${fly[@]}" "${rest[@]}") ;;
  *) echo "usage: tools/setup.sh [fly]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
