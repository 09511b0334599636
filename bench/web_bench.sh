#!/usr/bin/env bash
# The web page against the native program, measured in the same run:
#   1. the page's code gzipped (index.html, page.js, corvane.js, corvane.wasm);
#   2. navigation to the first frame in headless Chromium, against the native
#      program's start to its first frame under Xvfb (bench/start_time.sh);
#   3. the frame and the 24-bit colour commands (bench/op_times.cpp), native
#      and as WebAssembly in Chromium, in turns: the page's time over native.
#
#   bench/web_bench.sh [BUILD_DIR] [ROUNDS]      (default build, 5)
#
# Needs the native tree built (corvane, sdl_start_floor, op_times) and the
# page (tools/web-build.sh BUILD_DIR/web); builds the page's op_times itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
rounds="${2:-5}"
page="$build/web"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
for needed in "$build/bench/op_times" "$page/corvane.wasm"; do
  [ -e "$needed" ] || { echo "web_bench: no $needed (build it first)" >&2; exit 2; }
done
CORVANE_WEB_BENCH=1 CORVANE_GLYPH_TABLE_MAKER="$build/platform/make_glyph_table" \
  "$root/tools/web-build.sh" "$page" >/dev/null
ops="$page/.build/web/bench-web"
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "== the page's code, gzipped (gzip -9)"
total=0
for file in index.html page.js corvane.js corvane.wasm; do
  bytes=$(gzip -9 -c "$page/$file" | wc -c)
  total=$((total + bytes))
  printf '%-14s %8d bytes, %7d gzipped\n' "$file" "$(stat -c %s "$page/$file")" "$bytes"
done
awk -v t="$total" 'BEGIN {printf "total          %.1f KiB gzipped (goal: at most 150 KiB)\n", t / 1024}'

echo "== navigation to the first frame ($rounds rounds each)"
node "$root/bench/web_times.mjs" start "$page" "$rounds" | tee "$page/.starts"
web_start="$(grep -o '[0-9]* ms' "$page/.starts" | cut -d' ' -f1 | median)"
native_line="$("$root/bench/start_time.sh" "$build" "$rounds" | tail -n 1)"
native_start="$(echo "$native_line" | sed -n 's/.*viewer \([0-9.]*\) ms.*/\1/p')"
echo "median: page $web_start ms from navigation, native program $native_start ms from its start (goal: page at most 300 ms)"

echo "== the frame and the 24-bit colour commands, page over native ($rounds rounds in turns)"
: >"$page/.ops"
for round in $(seq "$rounds"); do
  (cd "$root/assets" && "$build/bench/op_times") | sed 's/^/native /' >>"$page/.ops"
  node "$root/bench/web_times.mjs" ops "$ops" | sed 's/^/page /' >>"$page/.ops"
done
for name in memcpy frame_zoom_100 frame_zoom_1600 grayscale invert brighten darken add_red minus_blue; do
  native="$(awk -v n="$name" '$1 == "native" && $2 == n {print $3}' "$page/.ops" | median)"
  web="$(awk -v n="$name" '$1 == "page" && $2 == n {print $3}' "$page/.ops" | median)"
  awk -v n="$name" -v a="$native" -v b="$web" \
    'BEGIN {printf "%-16s native %9.1f us   page %9.1f us   %5.2fx\n", n, a / 1000, b / 1000, b / a}'
done
echo "(goal: the frame and each colour command at most 2.5x native)"
rm -f "$page/.starts" "$page/.ops"
