#!/usr/bin/env bash
# Takes the README's screenshot, docs/screenshot.png: the viewer built in
# BUILD (default build/) on a virtual display, showing the sample picture
# with its full help (space pressed once).
#
#   readme-screenshot.sh [BUILD]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
viewer="${1:-$root/build}/viewer/corvane"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
"$root/tools/headless-demo.sh" "$viewer" "$shots" space Escape >/dev/null || [ $? = 27 ]
cp "$shots/2-space.png" "$root/docs/screenshot.png"
echo "readme-screenshot: $root/docs/screenshot.png"
