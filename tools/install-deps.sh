#!/usr/bin/env bash
# Installs the Debian packages Corvane needs, skipping those already there.
# Needs root or sudo when something is missing.
#
#   install-deps.sh run            what building and running the viewer needs
#                                  (with the virtual display it falls back to
#                                  where there is no screen)
#   install-deps.sh test           everything: the tests, the benchmarks, the
#                                  packages and the other platforms' builds
#                                  (on x86-64 the arm64 one too, for which it
#                                  adds dpkg's arm64 architecture)
#   install-deps.sh --print run|test   the packages, one a line; installs nothing
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev fonts-liberation
  xvfb xdotool x11-utils imagemagick
)
test_packages=(
  "${run_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  libpixman-1-dev libstb-dev
  clang libclang-rt-14-dev valgrind
  feh
  dpkg-dev lintian desktop-file-utils file
  g++-mingw-w64-x86-64 wine wine64
  # The web page: emscripten builds it; its tests drive Debian's chromium
  # through playwright-core, which npm installs (below) and node runs.
  emscripten chromium nodejs npm
)
# On x86-64 the tests also make the arm64 program (tools/arm64-build.sh): the
# cross compiler, qemu's user-mode emulator to run its programs, and the
# arm64 libraries it links, installed beside the machine's own from Debian's
# arm64 archive once dpkg knows that architecture.
arm64_packages=()
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  arm64_packages=(g++-aarch64-linux-gnu qemu-user
    libsdl2-dev:arm64 libfreetype-dev:arm64 libfontconfig-dev:arm64 libpng-dev:arm64 libgtest-dev:arm64)
  test_packages+=("${arm64_packages[@]}")
fi
root="$(cd "$(dirname "$0")/.." && pwd)"

print=0
if [ "${1:-}" = "--print" ]; then
  print=1
  shift
fi
case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *)
    echo "usage: $0 [--print] run|test" >&2
    exit 2
    ;;
esac
if [ $print = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

# playwright-core, pinned by tests/web/package-lock.json, for the page's tests.
install_node_modules() {
  [ "$1" = test ] || return 0
  local web="$root/tests/web"
  [ -f "$web/node_modules/.package-lock.json" ] && [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] &&
    return 0
  echo "corvane: npm ci in tests/web" >&2
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
}

missing=()
for p in "${packages[@]}"; do
  # A node that brings its own npm (as NodeSource's does) conflicts with Debian's npm.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  install_node_modules "$1"
  exit 0
fi

echo "corvane: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "corvane: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]} " == *":arm64 "* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  # This changes which packages the machine can install: say so first.
  echo "corvane: adding the arm64 architecture to dpkg (dpkg --add-architecture arm64) for the arm64 build's libraries" >&2
  $sudo dpkg --add-architecture arm64
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
install_node_modules "$1"
