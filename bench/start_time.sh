#!/usr/bin/env bash
# Start-up against its floor: starts the viewer and sdl_start_floor in turns
# under one Xvfb (640x480 at 24 bits) and prints each start's time to its
# first presented frame, both medians and their ratio. The viewer reports
# its time with CORVANE_SDL_STATS=1 when Esc ends it.
#
#   bench/start_time.sh [BUILD_DIR] [ROUNDS]     (default build, 5)
set -uo pipefail
# shellcheck source=bench_script.sh
. "$(dirname "$0")/bench_script.sh"
bench_args 5 "$@"
viewer="$build/viewer/corvane"
floor="$build/bench/sdl_start_floor"
need_programs start_time "$build" corvane=viewer/corvane sdl_start_floor=bench/sdl_start_floor
need_tools start_time Xvfb xdotool

# shellcheck source=../tools/virtual-display.sh
. "$root/tools/virtual-display.sh"
work="$(mktemp -d)"
clean_up_virtual_display_on_exit "$work"

start_virtual_display "$work" start_time || exit 1

: >"$work/viewer" >"$work/floor"
for round in $(seq "$rounds"); do
  "$floor" | grep -o '[0-9]* ms' | cut -d' ' -f1 >>"$work/floor"
  # The viewer's kept font matches go to the bench's own folder.
  (cd "$root/assets" && CORVANE_SDL_STATS=1 XDG_CACHE_HOME="$work/cache" exec "$viewer" 2>"$work/stats") &
  pid=$!
  sleep 1
  xdotool key Escape
  wait "$pid"
  grep -o 'first frame [0-9]* ms' "$work/stats" | grep -o '[0-9]*' >>"$work/viewer"
  echo "round $round: viewer $(tail -n 1 "$work/viewer") ms, floor $(tail -n 1 "$work/floor") ms"
done
viewer_median="$(median <"$work/viewer")"
floor_median="$(median <"$work/floor")"
echo "median of $rounds: viewer $viewer_median ms, floor $floor_median ms," \
  "ratio $(awk -v v="$viewer_median" -v f="$floor_median" 'BEGIN {printf "%.2f", v / f}')"
