#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Installs the camera package of a build into a fresh prefix and checks what a developer gets:
# the headers under include/vantorel/ that include nothing but each other and the standard
# library, the static library, a CMake package that accepts version 0.1 and refuses 0.2 and
# 1.0, and a pkg-config file; a program built against each of them runs. With --example, also builds
# examples/fly against the prefix alone and flies it for a few frames on $DISPLAY.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../support/install_checks.sh"
example="${2:-}"

install_build --component camera

for file in include/vantorel/math.h include/vantorel/camera.h \
    include/vantorel/smoothing_filter.h lib/libvantorel_camera.a \
    lib/cmake/VantorelCamera/VantorelCameraConfig.cmake \
    lib/cmake/VantorelCamera/VantorelCameraConfigVersion.cmake \
    lib/pkgconfig/vantorel-camera.pc; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -z "$(find "$prefix" -name vantorel -type f)" ] || fail "the package installs the program"

# Quoted includes must name the package's own headers; anything else is the program's.
while read -r line; do
    fail "an installed header includes something outside the package: $line"
done < <(grep -H '#include "' "$prefix"/include/vantorel/*.h | grep -v '#include "vantorel/' || true)

# The version file as find_package reads it: 0.1 and 0.1.0 are accepted, 0.2 and 1.0 refused.
for wanted in 0.1:TRUE 0.1.0:TRUE 0.2:FALSE 1.0:FALSE; do
    got="$(cmake -DPACKAGE_FIND_VERSION="${wanted%:*}" \
        -P "$here/version_compatible.cmake" "$prefix" 2>&1)" || got="error: $got"
    [ "$got" = "${wanted#*:}" ] ||
        fail "find_package(VantorelCamera ${wanted%:*}): compatible is '$got', not ${wanted#*:}"
done

# A CMake project of someone else's. With the example to build, that is the example; without,
# a consumer of the whole surface.
if [ "$example" != --example ]; then
    if quietly "find_package(VantorelCamera 0.1) failed" cmake -S "$here" -B "$work/consumer" \
        -G Ninja -DCMAKE_PREFIX_PATH="$prefix"; then
        quietly "the consumer did not build" cmake --build "$work/consumer" &&
            quietly "the consumer built with CMake failed" "$work/consumer/surface"
    fi
fi

# With pkg-config, and in C++17: the headers ask for no more.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
if flags="$(pkg-config --cflags --libs vantorel-camera)"; then
    # shellcheck disable=SC2086
    quietly "the consumer did not build with pkg-config's flags ($flags)" \
        c++ -std=c++17 -Wall -Werror "$here/surface.cpp" -o "$work/surface-pc" $flags &&
        quietly "the consumer built with pkg-config failed" "$work/surface-pc"
else
    fail "pkg-config does not know vantorel-camera"
fi

if [ "$example" = --example ]; then
    if [ -z "${DISPLAY:-}" ]; then
        fail "the example needs DISPLAY to name an X server"
    elif quietly "examples/fly did not configure against the prefix" \
        cmake -S "$here/../../../examples/fly" -B "$work/fly" -G Ninja \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"; then
        quietly "examples/fly did not build" cmake --build "$work/fly" &&
            quietly "examples/fly did not fly five frames" "$work/fly/fly" --frames 5
    fi
fi

finish_checks package "files, CMake package and version, pkg-config${example:+, examples/fly}"
