#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Installs the build into a temporary prefix and checks what a desktop user gets: the program,
# its assets, a valid desktop entry that starts it from anywhere, valid AppStream metadata, a
# manual page that man reads without a warning, and the copyright and changelog.
set -euo pipefail
source "$(dirname "$0")/../support/install_checks.sh"

install_build

[ -x "$prefix/bin/vantorel" ] || fail "bin/vantorel is missing or not executable"
for asset in wood_color_map.jpg wood_normal_map.jpg normal_mapping.fx; do
    cmp -s "$prefix/share/vantorel/$asset" "$(dirname "$0")/../../assets/$asset" ||
        fail "share/vantorel/$asset is missing or differs from assets/$asset"
done

desktop="$prefix/share/applications/vantorel.desktop"
if [ -f "$desktop" ]; then
    # Hints count as complaints too: a clean entry prints nothing.
    report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate failed"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
    grep -qx "Icon=vantorel" "$desktop" || fail "the entry's icon is not vantorel"
    grep -qx "Exec=$prefix/bin/vantorel" "$desktop" ||
        fail "the entry's Exec is not $prefix/bin/vantorel: $(grep '^Exec=' "$desktop")"
    ! grep -q '^Path=' "$desktop" || fail "the entry names a folder: $(grep '^Path=' "$desktop")"
else
    fail "share/applications/vantorel.desktop is missing"
fi

for icon in 48x48/apps/vantorel.png 256x256/apps/vantorel.png scalable/apps/vantorel.svg; do
    [ -s "$prefix/share/icons/hicolor/$icon" ] || fail "share/icons/hicolor/$icon is missing"
done
for size in 48 256; do
    picture="$prefix/share/icons/hicolor/${size}x$size/apps/vantorel.png"
    file "$picture" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "the $size-pixel icon is not an RGBA PNG of its size: $(file "$picture")"
done

manual="$prefix/share/man/man6/vantorel.6.gz"
if [ -f "$manual" ]; then
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)" ||
        fail "man cannot read share/man/man6/vantorel.6.gz"
    [ -z "$warnings" ] || fail "man --warnings: $warnings"
else
    fail "share/man/man6/vantorel.6.gz is missing"
fi
for document in copyright changelog.gz; do
    [ -s "$prefix/share/doc/vantorel/$document" ] || fail "share/doc/vantorel/$document is missing"
done

metainfo="$prefix/share/metainfo/io.github.vantorel.Vantorel.metainfo.xml"
if [ -f "$metainfo" ]; then
    quietly "appstreamcli validate failed" appstreamcli validate --no-net "$metainfo" || true
else
    fail "share/metainfo/io.github.vantorel.Vantorel.metainfo.xml is missing"
fi

finish_checks install "layout, desktop entry and metainfo"
