#!/usr/bin/env bash
# Builds the Debian package of Chromvis into OUTDIR, compiled and linked with Debian's own
# flags and all of its hardening (stack protector, _FORTIFY_SOURCE, full RELRO with BIND_NOW,
# PIE), stripped of symbols and of the compiler's .comment notes.
#   scripts/package.sh OUTDIR [BUILDDIR]     (BUILDDIR default build-package/)
# Prints the path of the .deb. CMAKE_BUILD_PARALLEL_LEVEL limits the build jobs (default: all CPUs).
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "Usage: $0 OUTDIR [BUILDDIR]" >&2
  exit 2
fi
mkdir -p "$1"
out=$(realpath "$1")
cd "$(dirname "$0")/.."
build=$(realpath -m "${2:-build-package}")

scripts/install-deps.sh

# Debian's CFLAGS, CXXFLAGS, CPPFLAGS and LDFLAGS. CMake takes them from the environment only
# when it first configures a tree and never reads CPPFLAGS, so they are also passed explicitly,
# the preprocessor's share with the compiler's. The build type None adds no flags of CMake's own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCHROMVIS_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# cpack installs stripped (CPACK_STRIP_FILES in cmake/Package.cmake) and leaves its staging
# tree beside the package; only the package stays in OUTDIR.
(cd "$build" && cpack -G DEB -B "$out") >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
deb="$out/chromvis_$(sed -n 's/^project(Chromvis VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }
echo "$deb"
