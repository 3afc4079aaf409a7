#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Compiles every C++ block of the camera package's document against the package's headers,
# GLM and OpenGL, so that the code a reader copies builds. Each block becomes the body of a
# function of its own, after snippet_given.h, which declares what the blocks take as given
# (camera, aspect, frameSeconds, ...); the #include lines of a block go to the top.
#   check_snippets.sh DOCUMENT COMPILER INCLUDE_DIR...
set -euo pipefail
document="$1"
compiler="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk -v given="$here/snippet_given.h" '
    BEGIN { print "#include \"" given "\"" }
    /^```cpp$/ { inside = 1; count++; body = ""; next }
    /^```$/ && inside {
        inside = 0
        printf "[[maybe_unused]] static void snippet%d() {\n    VANTOREL_SNIPPET_GIVEN\n    {\n%s    }\n}\n", count, body
        next
    }
    inside && /^#include / { print; next }
    inside { body = body "        " $0 "\n" }
    END { if (count == 0) { print "#error the document has no C++ block"; } }
' "$document" >"$work/snippets.cpp"

blocks="$(grep -c '^```cpp$' "$document")"
includes=()
for dir in "$@"; do
    includes+=("-I$dir")
done
# shellcheck disable=SC2046
if ! "$compiler" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -Wno-unused-variable -Wno-unused-but-set-variable \
    "${includes[@]}" $(pkg-config --cflags epoxy) "$work/snippets.cpp" 2>"$work/errors"; then
    cat "$work/errors" >&2
    echo "FAIL: the C++ blocks of $document do not compile (numbered as snippetN, in order)" >&2
    exit 1
fi
echo "all $blocks C++ blocks of $(basename "$document") compile"
