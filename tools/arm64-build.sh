#!/usr/bin/env bash
# Cross-builds Corvane for arm64 Linux from this x86-64 machine, with
# cmake/aarch64-linux-gnu.cmake (the cross compiler and the :arm64 libraries
# that tools/install-deps.sh installs), and leaves in OUT the program,
# `corvane`, and its Debian package, `corvane_<version>_arm64.deb`, which
# holds the same files as the amd64 one. The tree is OUT/build. With
# --tests it also builds the unit tests, which ctest runs there under
# qemu-aarch64:  ctest --test-dir OUT/build -L unit
#
#   arm64-build.sh [--tests] OUT
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tests=0
if [ "${1:-}" = --tests ]; then
  tests=1
  shift
fi
out="${1:?usage: arm64-build.sh [--tests] OUT}"
for tool in aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user cpack:cmake dpkg-shlibdeps:dpkg-dev; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "arm64-build: ${tool%%:*} not found (package ${tool#*:}; tools/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$out" && out="$(cd "$out" && pwd)"
build="$out/build"

# Only what the program, its package and the unit tests need is built; the
# install step then takes what is there instead of building everything.
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON -DCORVANE_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
targets=(corvane corvane_package_files)
[ "$tests" = 1 ] && targets+=(corvane_unit_tests)
cmake --build "$build" -j "${CORVANE_JOBS:-$(nproc)}" --target "${targets[@]}"

version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
deb="corvane_${version}_arm64.deb"
rm -f "$out/$deb"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package" >"$build/cpack.log" 2>&1 ||
  { echo "arm64-build: cpack failed:" >&2; cat "$build/cpack.log" >&2; exit 1; }
[ -f "$build/package/$deb" ] || { echo "arm64-build: cpack made no $deb: $(ls "$build/package")" >&2; exit 1; }
cp "$build/package/$deb" "$build/viewer/corvane" "$out/"
echo "arm64-build: $out/corvane and $out/$deb"
