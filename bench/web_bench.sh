#!/usr/bin/env bash
# The web page against the native program, measured in the same run:
#   1. the page's code gzipped (index.html, page.js, corvane.js, corvane.wasm);
#   2. navigation to the first frame in headless Chromium, against the native
#      program's start to its first frame under Xvfb (bench/start_time.sh);
#   3. the frame and the 24-bit colour commands (bench/op_times.cpp), native
#      and as WebAssembly in Chromium, running at once and asked for batches
#      in turns (bench/web_times.mjs): the page's time over native, with
#      the load on the machine.
#
#   bench/web_bench.sh [BUILD_DIR] [ROUNDS] [PAIRS]   (default build, 5, 41)
#
# ROUNDS navigations and native starts; PAIRS rounds of a native and a page
# batch of every measure.
# Needs the native tree built (corvane, sdl_start_floor, op_times) and the
# page (tools/web-build.sh BUILD_DIR/web); builds the page's op_times itself.
set -euo pipefail
# shellcheck source=bench_script.sh
. "$(dirname "$0")/bench_script.sh"
bench_args 5 "$@"
pairs="${3:-41}"
page="$build/web"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
need_programs web_bench "$build" op_times=bench/op_times
need_tools web_bench node
[ -e "$page/corvane.wasm" ] || { echo "web_bench: no page in $page (tools/web-build.sh $page)" >&2; exit 2; }
CORVANE_WEB_BENCH=1 CORVANE_GLYPH_TABLE_MAKER="$build/platform/make_glyph_table" \
  "$root/tools/web-build.sh" "$page" >/dev/null
ops="$page/.build/web/bench-web"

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

echo "== the frame and the 24-bit colour commands, page over native ($pairs pairs of batches each)"
node "$root/bench/web_times.mjs" ops "$ops" "$build/bench/op_times" "$root/assets" "$pairs"
echo "(goal: the frame and each colour command at most 2.5x native)"
rm -f "$page/.starts"
