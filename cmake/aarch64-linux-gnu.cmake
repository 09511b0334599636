# Cross-building for arm64 Linux (Debian's aarch64-linux-gnu toolchain) from
# an x86-64 Debian machine with the arm64 architecture added to dpkg:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# tools/arm64-build.sh does this. The libraries are the :arm64 packages,
# installed in the multiarch folders beside the machine's own; programs of
# the tree (tests, tools run during the build) run under qemu's user-mode
# emulator, which takes the loader and libraries from those folders (-L /).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# pkg-config reads the arm64 packages' .pc files, not the machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
