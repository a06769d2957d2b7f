#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, if missing.
set -euo pipefail
packages=(g++ cmake make pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev
          libeigen3-dev
          libasound2-dev   # the window keeps ALSA's own messages quiet
          xvfb x11-apps xauth xdotool python3
          # the fuzz targets (tools/fuzz.sh): clang and its libFuzzer runtime
          clang libclang-rt-dev
          # the instructions a flight frame in tools/bench.sh (callgrind)
          valgrind
          # the web page (tools/web.sh) and its test in a real browser
          emscripten node-acorn chromium-headless-shell)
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
