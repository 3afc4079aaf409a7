# SPDX-License-Identifier: Zlib
# What the install and package checks share. Each sources it in strict mode (set -euo pipefail)
# with the build folder as its first argument, and gets the build's absolute path in $build, a
# temporary folder $work that goes when the check ends, the prefix $prefix inside it to install
# into, and the helpers below, which count failures and end the check with their number.
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs a command quietly; on failure shows its output and counts the failure.
quietly() {
    local what="$1"
    shift
    "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "$what"; return 1; }
}

# Installs the build into $prefix, with the further options given to cmake --install (a
# component, say). Nothing else can be checked without it: a failure ends the check.
install_build() {
    quietly "cmake --install${*:+ $*} failed" cmake --install "$build" "$@" --prefix "$prefix" ||
        exit 1
}

# Ends the check: with the count of failed checks of the kind named and status 1 when any
# failed, or else with the line given that says what passed.
finish_checks() {
    local kind="$1" passed="$2"
    if [ "$failures" -gt 0 ]; then
        echo "$failures $kind checks failed" >&2
        exit 1
    fi
    echo "$kind checks passed: $passed"
}
