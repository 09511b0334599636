#!/usr/bin/env bash
# Start-up against feh: from the launch to the picture visible in the middle
# of the screen, for Corvane and for Debian's feh (feh -F, full screen), in
# turns on one Xvfb (640x480 at 24 bits), for a small picture (127x64) and a
# big one (4096x3072, 37.7 MB), both 24-bit BMP files with a flat green
# block in the middle. centre_watch launches each program and reads the
# screen's centre every millisecond until the block shows there. Prints
# every time, the medians and their ratio, and saves the centre of the
# screen as each program showed it last (PNG) in the output folder.
#
#   bench/start_against_feh.sh [BUILD_DIR] [ROUNDS] [OUTPUT_DIR]   (default build, 11, ./start-shots)
set -uo pipefail
# shellcheck source=bench_script.sh
. "$(dirname "$0")/bench_script.sh"
bench_args 11 "$@"
shots="$(mkdir -p "${3:-./start-shots}" && realpath "${3:-./start-shots}")"
viewer="$build/viewer/corvane"
watch="$build/bench/centre_watch"
need_programs start_against_feh "$build" corvane=viewer/corvane centre_watch=bench/centre_watch
need_tools start_against_feh Xvfb feh convert

# shellcheck source=../tools/virtual-display.sh
. "$root/tools/virtual-display.sh"
work="$(mktemp -d)"
clean_up_virtual_display_on_exit "$work"

green=2A7F3C
mkdir -p "$work/small" "$work/big"
convert -size 127x64 xc:'#204080' -fill "#$green" -draw 'rectangle 32,16 95,47' \
  -alpha off -type TrueColor BMP3:"$work/small/intro.bmp" || exit 2
convert -size 4096x3072 gradient:'#c03020-#2040c0' -fill "#$green" -draw 'rectangle 1024,768 3071,2303' \
  -alpha off -type TrueColor BMP3:"$work/big/intro.bmp" || exit 2

# The server runs with -noreset: it does not start over between two programs.
start_virtual_display "$work" start_against_feh || exit 1

# One launch: PROGRAM PICTURE SHOT; prints milliseconds, or nothing. The
# viewer's kept font matches go to the bench's own folder.
corvane_once() { (cd "$work/$1" && XDG_CACHE_HOME="$work/cache" "$watch" "$green" "$2" "$viewer" 2>/dev/null); }
feh_once() { "$watch" "$green" "$2" feh -F "$work/$1/intro.bmp" 2>/dev/null; }

for picture in small big; do
  corvane_once "$picture" "$work/warm.ppm" >/dev/null  # page cache, font answers
  feh_once "$picture" "$work/warm.ppm" >/dev/null
  : >"$work/$picture-corvane" >"$work/$picture-feh"
  for round in $(seq "$rounds"); do
    # Who goes first alternates.
    if [ $((round % 2)) -eq 1 ]; then order="corvane feh"; else order="feh corvane"; fi
    for program in $order; do
      "${program}_once" "$picture" "$work/$picture-$program.ppm" >>"$work/$picture-$program"
    done
    echo "$picture, round $round: corvane $(tail -n 1 "$work/$picture-corvane") ms," \
      "feh $(tail -n 1 "$work/$picture-feh") ms"
  done
  for program in corvane feh; do
    [ -s "$work/$picture-$program.ppm" ] && convert "$work/$picture-$program.ppm" "$shots/$picture-$program.png"
  done
done

echo "medians of $rounds starts, launch to the picture visible at the centre:"
for picture in small big; do
  c="$(median <"$work/$picture-corvane")" f="$(median <"$work/$picture-feh")"
  echo "  $picture: corvane $c ms, feh $f ms, ratio $(awk -v c="$c" -v f="$f" 'BEGIN {printf "%.2f", c / f}')"
done
echo "screenshots of the centre: $shots"
