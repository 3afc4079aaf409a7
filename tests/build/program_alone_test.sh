#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# BUILD_TESTING=OFF, CMake's usual switch, configures without GoogleTest or Google Benchmark to
# be found, and its build compiles the program and the camera package alone: no test,
# benchmark or tool.
#   program_alone_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
tree="$1" binary="$2"
cmake --fresh --no-warn-unused-cli -S "$tree" -B "$binary" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null

# Ninja lists every command that building all would run.
commands="$(ninja -C "$binary" -t commands all)"
failures=0
beyond="$(grep -oE "$tree/(tests|bench|tools|examples)/[^ ]+\.cpp" <<<"$commands" | sort -u)" || true
if [ -n "$beyond" ]; then
    echo "FAIL: the build compiles more than the program and the camera:" >&2
    echo "$beyond" >&2
    failures=$((failures + 1))
fi
for wanted in src/app/main.cpp src/camera/camera.cpp; do
    grep -q "$tree/$wanted" <<<"$commands" || {
        echo "FAIL: the build does not compile $wanted" >&2
        failures=$((failures + 1))
    }
done
[ "$failures" -eq 0 ] && echo "the program alone builds the program and the camera"
exit "$failures"
