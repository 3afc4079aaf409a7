#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Builds the camera package alone as a shared library (BUILD_SHARED_LIBS=ON) from the source
# tree, installs it and checks what a distribution would ship: libvantorel-camera.so.1.0.0 with
# the SONAME libvantorel-camera.so.1 and the two links to it, a table of symbols that holds the
# package's interface and nothing else, and a program of someone else's that builds against
# the CMake package and runs on the shared library.
#   check_shared.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../support/install_checks.sh"
source_dir="$(cd "$2" && pwd)"

shared="$work/shared-build"
quietly "the shared build did not configure" cmake -S "$source_dir" -B "$shared" -G Ninja \
    -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DVANTOREL_NATIVE=OFF -DCMAKE_BUILD_TYPE=Release ||
    exit 1
quietly "the shared library did not build" cmake --build "$shared" --target vantorel_camera ||
    exit 1
# The documentation belongs to the component too, where Doxygen makes it.
if grep -q '^docs:' <(cmake --build "$shared" --target help); then
    quietly "the documentation did not build" cmake --build "$shared" --target docs || exit 1
fi
install_with() {
    quietly "cmake --install of the shared build failed" \
        cmake --install "$shared" --component camera --prefix "$prefix"
}
install_with || exit 1

library="$prefix/lib/libvantorel-camera.so.1.0.0"
[ -f "$library" ] || fail "lib/libvantorel-camera.so.1.0.0 is not installed: $(ls "$prefix/lib")"
[ "$(readlink "$prefix/lib/libvantorel-camera.so.1")" = libvantorel-camera.so.1.0.0 ] ||
    fail "lib/libvantorel-camera.so.1 does not link to the library"
[ "$(readlink "$prefix/lib/libvantorel-camera.so")" = libvantorel-camera.so.1 ] ||
    fail "lib/libvantorel-camera.so does not link to the SONAME"
[ ! -e "$prefix/lib/libvantorel-camera.a" ] || fail "the shared build installs a static library"

if [ -f "$library" ]; then
    soname="$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
    [ "$soname" = libvantorel-camera.so.1 ] || fail "the SONAME is '$soname'"
    # Defined dynamic symbols, demangled, without their version: all in the namespace.
    symbols="$(nm -D --defined-only -C "$library" | awk '$2 != "A" { $1 = ""; $2 = ""; print substr($0, 3) }' |
        sed 's/@.*//')"
    outside="$(grep -v '^vantorel::' <<<"$symbols" || true)"
    [ -z "$outside" ] || fail "the library exports what is not its interface: $(head -5 <<<"$outside")"
    for wanted in 'vantorel::Camera::rotate(float, float, float)' \
        'vantorel::toText[abi:cxx11](vantorel::Camera::State const&)' \
        'vantorel::normalize(vantorel::Vector3)' 'vantorel::TimeConstantFilter::smooth(vantorel::Vector2, float)'; do
        grep -qxF "$wanted" <<<"$symbols" || fail "the library does not export $wanted"
    done
fi

if quietly "find_package(VantorelCamera 1.0) failed on the shared package" \
    cmake -S "$here" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"; then
    quietly "the consumer did not build against the shared package" cmake --build "$work/consumer" &&
        quietly "the consumer on the shared library failed" "$work/consumer/surface"
    # Read whole first: grep -q leaving the pipe early would fail ldd's later writes.
    libraries="$(ldd "$work/consumer/surface")"
    grep -q "libvantorel-camera.so.1 => $prefix/lib/" <<<"$libraries" ||
        fail "the consumer does not run on the installed shared library: $libraries"
fi

finish_checks shared "libvantorel-camera.so.1, its interface alone exported, a consumer runs"
