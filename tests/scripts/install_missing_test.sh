#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# A user who cannot install packages is told which are missing and the command to run as root,
# and the set-up stops with a failure: without sudo, and with a sudo that refuses.
set -u
common="$(cd "$(dirname "$0")/../../scripts" && pwd)/common.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A machine where nothing is installed and the user is not root; only the tools the set-up uses.
bin="$work/bin"
mkdir "$bin"
for tool in bash dirname grep cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
chmod +x "$bin/dpkg-query" "$bin/id"

failures=0
check() {
  local case="$1"
  local said status
  said="$(PATH="$bin" bash -c 'source "$1"; install_missing libfoo-dev bar' _ "$common" 2>&1)"
  status=$?
  local wanted="apt-get install -y --no-install-recommends libfoo-dev bar"
  if [ "$status" -eq 0 ] || [[ "$said" != *"$wanted"* ]] || [[ "$said" != *"as root"* ]]; then
    echo "FAIL ($case): status $status, said:" >&2
    echo "$said" >&2
    failures=$((failures + 1))
  fi
}

check "no sudo"
printf '#!/bin/sh\necho "user is not in the sudoers file" >&2\nexit 1\n' >"$bin/sudo"
chmod +x "$bin/sudo"
check "sudo refuses"
exit "$failures"
