#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Installs the camera package of a build into a fresh prefix and checks what a developer gets:
# the headers under include/vantorel/ that include nothing but each other, the standard
# library and (glm.h) GLM; the static library, built position-independent so that it links into
# a shared object; a CMake package that accepts 1.0 and refuses 0.1 and 2.0; a pkg-config file
# that still works after the prefix is moved; the documentation. A program built against each
# of them runs. With --example, also builds examples/fly and examples/orbit against the prefix
# alone and runs them for a few frames on $DISPLAY.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../support/install_checks.sh"
example="${2:-}"

install_build --component camera

for file in include/vantorel/export.h include/vantorel/math.h include/vantorel/camera.h \
    include/vantorel/smoothing_filter.h include/vantorel/glm.h lib/libvantorel-camera.a \
    lib/cmake/VantorelCamera/VantorelCameraConfig.cmake \
    lib/cmake/VantorelCamera/VantorelCameraConfigVersion.cmake \
    lib/pkgconfig/vantorel-camera.pc share/doc/vantorel-camera/camera.md \
    share/doc/vantorel-camera/html/index.html; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -z "$(find "$prefix" -name vantorel -type f)" ] || fail "the package installs the program"

# Every figure the document shows is installed beside it, and shown in the reference.
while read -r figure; do
    [ -f "$prefix/share/doc/vantorel-camera/$figure" ] || fail "the figure $figure is not installed"
    [ -f "$prefix/share/doc/vantorel-camera/html/${figure#camera/}" ] ||
        fail "the reference's main page does not show $figure"
done < <(grep -o '](camera/[^)]*\.svg)' "$here/../../../docs/camera.md" | sed 's/^](//; s/)$//')
# The reference's main page is the document.
grep -q 'The Vantorel camera package' "$prefix/share/doc/vantorel-camera/html/index.html" ||
    fail "the main page of the installed reference is not docs/camera.md"

# Quoted includes must name the package's own headers; anything else is the program's. The
# names of the graphics utility library the program's rules use stay in the program.
while read -r line; do
    fail "an installed header includes something outside the package: $line"
done < <(grep -H '#include "' "$prefix"/include/vantorel/*.h | grep -v '#include "vantorel/' || true)
while read -r line; do
    fail "an installed header speaks the old platform's dialect: $line"
done < <(grep -Hn 'D3DX' "$prefix"/include/vantorel/*.h || true)

# The version file as find_package reads it: 1.0, 1.0.0 and any 1.x up to this one accepted.
for wanted in 1.0:TRUE 1.0.0:TRUE 0.1:FALSE 1.1:FALSE 2.0:FALSE; do
    got="$(cmake -DPACKAGE_FIND_VERSION="${wanted%:*}" \
        -P "$here/version_compatible.cmake" "$prefix" 2>&1)" || got="error: $got"
    [ "$got" = "${wanted#*:}" ] ||
        fail "find_package(VantorelCamera ${wanted%:*}): compatible is '$got', not ${wanted#*:}"
done

# A CMake project of someone else's. With the examples to build, those; without, a consumer
# of the whole surface.
if [ "$example" != --example ]; then
    if quietly "find_package(VantorelCamera 1.0) failed" cmake -S "$here" -B "$work/consumer" \
        -G Ninja -DCMAKE_PREFIX_PATH="$prefix"; then
        quietly "the consumer did not build" cmake --build "$work/consumer" &&
            quietly "the consumer built with CMake failed" "$work/consumer/surface"
    fi
fi

# With pkg-config, and in C++17: the headers ask for no more. Then the same from a prefix
# moved elsewhere, as an unpacked archive or a relocated tree would be.
mv "$prefix" "$work/moved"
prefix="$work/moved"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
if flags="$(pkg-config --cflags --libs vantorel-camera)"; then
    # shellcheck disable=SC2086
    quietly "the consumer did not build with pkg-config's flags ($flags) from a moved prefix" \
        c++ -std=c++17 -Wall -Werror "$here/surface.cpp" -o "$work/surface-pc" $flags &&
        quietly "the consumer built with pkg-config failed" "$work/surface-pc"
    # A plug-in of someone else's: a shared object with the static library inside.
    # shellcheck disable=SC2086
    quietly "the static library does not link into a shared object" \
        c++ -std=c++17 -shared -fPIC "$here/plugin.cpp" -o "$work/plugin.so" $flags
else
    fail "pkg-config does not know vantorel-camera"
fi

if [ "$example" = --example ]; then
    if [ -z "${DISPLAY:-}" ]; then
        fail "the examples need DISPLAY to name an X server"
    else
        for name in fly orbit; do
            if quietly "examples/$name did not configure against the prefix" \
                cmake -S "$here/../../../examples/$name" -B "$work/$name" -G Ninja \
                -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"; then
                quietly "examples/$name did not build" cmake --build "$work/$name" &&
                    quietly "examples/$name did not run five frames" "$work/$name/$name" --frames 5
            fi
        done
    fi
fi

finish_checks package \
    "files, docs, CMake package and version, relocatable pkg-config, a shared object${example:+, examples/fly and examples/orbit}"
