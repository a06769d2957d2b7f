#!/usr/bin/env bash
# Builds the web page into build/web with Debian's Emscripten (no network,
# no Emscripten ports): index.html, kex.js, kex.wasm and kex.data (data/
# bundled, but for the recorded pulse train, which the page cannot use).
# `tools/web.sh --serve [PORT]` then serves it on 127.0.0.1 (8000 by
# default): open http://127.0.0.1:PORT/ in a browser.
# The native build is not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v em++ >/dev/null; then
  echo "web: em++ not found (tools/setup.sh installs Debian's emscripten)" >&2
  exit 1
fi
# Emscripten's JavaScript passes need acorn; a node that is not Debian's does
# not look in Debian's module directory by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
out=build/web
mkdir -p "$out/obj"

# The machine, the simulator, the data checker and the host's folders but
# the window; of those, not the files that need libpng or ppdev (of
# host/script/link.cpp only the data hash: the page reads links with the
# browser's own inflate).
sources=(pc/*.cpp state/*.cpp flight/*.cpp aircraft/*.cpp scenery/*.cpp video/*.cpp
         input/*.cpp frontend/*.cpp program/*.cpp commands/check.cpp
         host/*.cpp host/script/*.cpp host/radio/*.cpp host/sound/*.cpp host/picture/*.cpp host/web/*.cpp)
for f in "${sources[@]}"; do
  case $f in host/picture/png.cpp|host/radio/radio_ppdev.cpp) ;; *) kept+=("$f") ;; esac
done
sources=("${kept[@]}")
printf '%s\n' "${sources[@]}" >"$out/sources.txt"

flags=(-std=c++20 -O2 -Wall -Wextra -I. -DKEX_WEB=1)
start=$(date +%s)
# Each object is made again when its source or any header is newer.
newest_header=$(find pc host state flight aircraft scenery video input frontend program commands -name '*.h' -newer "$out/obj/.built" 2>/dev/null | head -n1 || true)
[ -e "$out/obj/.built" ] || newest_header=all
compile() {   # source
  local obj="$out/obj/${1//\//_}.o"
  if [ -n "$newest_header" ] || [ ! -e "$obj" ] || [ "$1" -nt "$obj" ]; then
    em++ "${flags[@]}" -c "$1" -o "$obj"
  fi
}
export -f compile
export out newest_header
export flags_text="${flags[*]}"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} bash -c 'flags=($flags_text); compile "$1"' _ {}
objects=()
for f in "${sources[@]}"; do objects+=("$out/obj/${f//\//_}.o"); done

# Asyncify lets the program's blocking waits yield to the browser. The run's
# end runs the exit handlers (the recording is flushed) before the page
# offers the downloads.
em++ "${objects[@]}" -O2 -o "$out/kex.js" \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 \
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web \
  -sEXPORTED_RUNTIME_METHODS=FS \
  --preload-file data@/data --exclude-file "*.wav"
cp host/web/index.html "$out/index.html"
touch "$out/obj/.built"
echo "web: built $out (index.html kex.js kex.wasm kex.data) in $(( $(date +%s) - start )) s"

if [ "${1:-}" = --serve ]; then
  port=${2:-8000}
  echo "web: serving http://127.0.0.1:$port/ (Ctrl+C ends)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
