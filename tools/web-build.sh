#!/usr/bin/env bash
# Builds the web page into OUTDIR: index.html, page.js, corvane.js,
# corvane.wasm and the sample picture intro.bmp. Any static file server can
# host it (python3 -m http.server in OUTDIR); it needs no special headers.
#
#   tools/web-build.sh OUTDIR
#
# The page is the same CMake tree as on Linux configured with emcmake
# (Debian's emscripten, no ports). Its text comes from a glyph table that
# make_glyph_table, built for this machine, renders with the Linux GDI's own
# fontconfig and FreeType code; CORVANE_GLYPH_TABLE_MAKER names one already
# built, else it is built here. Both build trees live in OUTDIR/.build.
# CORVANE_WEB_TESTS=1 also builds the WebAssembly tests (tests/wasm.cmake)
# and the page on the layer's test build, which takes CORVANE_FAULTS from its
# query string (in OUTDIR/.build/web/testing-page, never in OUTDIR itself);
# CORVANE_WEB_BENCH=1 the benchmark's program (in OUTDIR/.build/web/bench-web).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: web-build.sh OUTDIR}"
mkdir -p "$out" && out="$(cd "$out" && pwd)"
jobs="${CORVANE_JOBS:-$(nproc)}"
# Without emscripten there is no page to build: exit 77, which the test
# web_build reports as skipped.
for tool in emcmake em++ node; do
  command -v "$tool" >/dev/null || { echo "web-build: $tool not found (packages emscripten, nodejs)" >&2; exit 77; }
done
# emcc's JavaScript optimiser needs Debian's node modules (acorn).
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

maker="${CORVANE_GLYPH_TABLE_MAKER:-}"
if [ -z "$maker" ]; then
  native="$out/.build/native"
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DCORVANE_SDL_HOST=OFF -DCORVANE_TESTS=OFF \
    -DCORVANE_BENCH=OFF >/dev/null
  cmake --build "$native" -j "$jobs" --target make_glyph_table
  maker="$native/platform/make_glyph_table"
fi

web="$out/.build/web"
emcmake cmake -S "$root" -B "$web" -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON \
  -DCORVANE_GLYPH_TABLE_MAKER="$maker" -DCORVANE_PAGE_DIR="$out" >/dev/null
targets=(corvane_web_page)
# The tests' own WebAssembly programs (tests/wasm.cmake) and page, for the
# test command, and the benchmark's program (bench/op_times.cmake).
[ "${CORVANE_WEB_TESTS:-0}" = 1 ] && targets+=(color_walk_test corvane_web_testing_page)
[ "${CORVANE_WEB_BENCH:-0}" = 1 ] && targets+=(op_times)
cmake --build "$web" -j "$jobs" --target "${targets[@]}"
echo "web-build: the page is in $out"
