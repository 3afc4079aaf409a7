#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Builds the Debian packages from debian/ as a distribution would (dpkg-buildpackage, in a copy
# of the source tree, so that nothing is written beside the tree; the copy and the packages are
# kept in BUILD_DIR/debian-package for a look after a failure) and checks them: the program's
# package holds the program and its data, the camera's development package the library's files,
# which a program builds against, the install manifest names no staging folder, and lintian
# has nothing to say, pedantic and informational tags included.
#   check_debian_packages.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
tree="$(cd "$1" && pwd)"
source "$(dirname "$0")/../support/install_checks.sh" "$2"

packages="$build/debian-package"
copy="$packages/vantorel"
rm -rf "$packages"
mkdir -p "$copy"
# What a clean checkout holds: no build folders, no dependencies of the web tests, no leftovers
# of a package built in the tree.
tar -C "$tree" --exclude=./.git --exclude=./build --exclude=./tests/web/node_modules \
    --exclude='./obj-*' --exclude=./debian/tmp --exclude=./debian/vantorel \
    --exclude=./debian/libvantorel-camera-dev --exclude=./debian/.debhelper -c . |
    tar -x -C "$copy"
(cd "$copy" && quietly "dpkg-buildpackage failed" dpkg-buildpackage -us -uc -b -J"$(nproc)") ||
    exit 1

version="$(cd "$copy" && dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -q DEB_HOST_ARCH)"
program="$packages/vantorel_${version}_$arch.deb"
camera="$packages/libvantorel-camera-dev_${version}_$arch.deb"
[ -f "$program" ] && [ -f "$camera" ] || {
    fail "the packages were not built: $(ls "$packages")"
    finish_checks package ""
}

# Checks that the package given holds every path given.
holds() {
    local deb="$1" contents path
    shift
    contents="$(dpkg-deb -c "$deb" | awk '{ print $6 }')"
    for path in "$@"; do
        grep -qx "$path" <<<"$contents" || fail "$(basename "$deb") lacks $path"
    done
}
holds "$program" ./usr/bin/vantorel ./usr/share/vantorel/wood_color_map.jpg \
    ./usr/share/vantorel/wood_normal_map.jpg ./usr/share/vantorel/normal_mapping.fx \
    ./usr/share/applications/vantorel.desktop \
    ./usr/share/metainfo/io.github.vantorel.Vantorel.metainfo.xml \
    ./usr/share/man/man6/vantorel.6.gz ./usr/share/doc/vantorel/copyright \
    ./usr/share/doc/vantorel/changelog.gz ./usr/share/icons/hicolor/48x48/apps/vantorel.png \
    ./usr/share/icons/hicolor/256x256/apps/vantorel.png \
    ./usr/share/icons/hicolor/scalable/apps/vantorel.svg
! dpkg-deb -c "$program" | grep -q ' \./usr/include/' || fail "the program's package holds headers"
multiarch="$(dpkg-architecture -q DEB_HOST_MULTIARCH)"
holds "$camera" ./usr/include/vantorel/camera.h ./usr/include/vantorel/math.h \
    ./usr/include/vantorel/smoothing_filter.h "./usr/lib/$multiarch/libvantorel-camera.a" \
    "./usr/lib/$multiarch/cmake/VantorelCamera/VantorelCameraConfig.cmake" \
    "./usr/lib/$multiarch/pkgconfig/vantorel-camera.pc" \
    ./usr/share/doc/libvantorel-camera-dev/copyright \
    ./usr/share/doc/libvantorel-camera-dev/camera.md.gz \
    ./usr/share/doc/libvantorel-camera-dev/html/index.html \
    ./usr/share/doc-base/libvantorel-camera-dev.libvantorel-camera-dev

# A program of someone else's finds the camera in the unpacked development package, through
# CMake's search of the multiarch library folder, and runs.
root="$packages/root"
dpkg-deb -x "$camera" "$root"
if quietly "find_package(VantorelCamera) found nothing in $(basename "$camera")" \
    cmake -S "$tree/tests/camera/package" -B "$packages/consumer" -G Ninja \
    -DCMAKE_PREFIX_PATH="$root/usr"; then
    quietly "a program did not build against $(basename "$camera")" \
        cmake --build "$packages/consumer" &&
        quietly "a program built against $(basename "$camera") failed" "$packages/consumer/surface"
fi

entry="$(dpkg-deb --fsys-tarfile "$program" | tar -xO ./usr/share/applications/vantorel.desktop)"
grep -qx "Exec=/usr/bin/vantorel" <<<"$entry" ||
    fail "the package's entry does not run /usr/bin/vantorel: $(grep '^Exec=' <<<"$entry")"
depends="$(dpkg-deb -f "$program" Depends)"
grep -q "libsdl2" <<<"$depends" || fail "the program's package does not depend on SDL2: $depends"

# cmake --install lists what it installed as the paths under the prefix, and so must the files
# written by the build's own install code.
manifest="$(ls "$copy"/obj-*/install_manifest.txt)"
if grep -q "$copy/debian" "$manifest"; then
    fail "install_manifest.txt names the staging folder: $(grep "$copy/debian" "$manifest")"
fi

# Run as root, lintian says so first; that is no complaint about the packages.
lintian --pedantic -I --fail-on error,warning,info,pedantic \
    "$packages/vantorel_${version}_$arch.changes" >"$packages/lintian.log" 2>&1 ||
    { grep -v "running with root privileges" "$packages/lintian.log" >&2; fail "lintian complains"; }

finish_checks package "$(basename "$program") and $(basename "$camera") built, lintian clean"
