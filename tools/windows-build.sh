#!/usr/bin/env bash
# Builds the Windows program with mingw-w64 (cmake/mingw-w64.cmake) from the
# same targets as Linux: the system's own code against the real SDK headers,
# so that any drift of the layer's API from the platform's fails, linked with
# the layer's own DirectDraw and the Windows host in place of the system's
# DirectDraw (no import of ddraw.dll). Leaves in OUTDIR corvane.exe,
# corvane_testing.exe (DirectDraw honouring CORVANE_FAULTS, for tests),
# frame_cost.exe, the zip people download and its files unpacked in zip/;
# the build tree is OUTDIR/tree. Usage: windows-build.sh OUTDIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: windows-build.sh OUTDIR}"
mkdir -p "$out" && out="$(cd "$out" && pwd)"
command -v x86_64-w64-mingw32-g++ >/dev/null ||
  { echo "windows-build: x86_64-w64-mingw32-g++ not found (package g++-mingw-w64-x86-64)" >&2; exit 1; }

tree="$out/tree"
cmake -S "$root" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCORVANE_WERROR=ON >/dev/null
cmake --build "$tree" -j "${CORVANE_JOBS:-$(nproc)}"
if x86_64-w64-mingw32-objdump -p "$tree/viewer/corvane.exe" | grep -qi 'DLL Name: ddraw.dll'; then
  echo "windows-build: corvane.exe imports ddraw.dll" >&2
  exit 1
fi
cp "$tree/viewer/corvane.exe" "$tree/viewer/corvane_testing.exe" "$tree/bench/windows/frame_cost.exe" \
  "$tree"/corvane-*-windows.zip "$out/"
rm -rf "$out/zip" && cp -r "$tree/zip" "$out/zip"
echo "windows-build: $out/corvane.exe, $out/frame_cost.exe and $(basename "$tree"/corvane-*-windows.zip)"
