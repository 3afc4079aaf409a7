#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The set-up's package install on a stand-in machine where nothing is installed and the user is
# not root. A user who cannot install packages (no sudo, or a sudo that refuses or wants a
# password) is told which are missing, the command to run as root and the command they ran, and
# the set-up stops with a failure; sudo is asked once, never to prompt. Where sudo needs no
# password, apt-get runs through it.
set -u
common="$(cd "$(dirname "$0")/../../scripts" && pwd)/common.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bin="$work/bin"
mkdir "$bin"
for tool in bash dirname grep cat env true; do ln -s "$(type -P "$tool")" "$bin/$tool"; done
stub() {
  printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stub dpkg-query 'exit 1'
stub id 'echo 1000'
stub apt-get "echo \"\$*\" >>'$work/apt-get.log'"

failures=0
check() {
  local case="$1" wanted_status="$2"
  shift 2
  rm -f "$work/sudo.log" "$work/apt-get.log"
  local said status
  said="$(PATH="$bin" bash -c 'source "$1"; install_missing libfoo-dev bar' scripts/run "$common" 2>&1)"
  status=$?
  local problems=()
  [ "$status" -eq "$wanted_status" ] || problems+=("status $status, not $wanted_status")
  local text
  for text in "$@"; do [[ "$said" == *"$text"* ]] || problems+=("no \"$text\""); done
  if [ -f "$work/sudo.log" ] && grep -qv '^-n ' "$work/sudo.log"; then
    problems+=("sudo was asked without -n: $(grep -v '^-n ' "$work/sudo.log")")
  fi
  if [ "$wanted_status" -ne 0 ]; then
    [ ! -f "$work/apt-get.log" ] || problems+=("apt-get ran: $(cat "$work/apt-get.log")")
    [ ! -f "$work/sudo.log" ] || [ "$(grep -c '' "$work/sudo.log")" -eq 1 ] ||
      problems+=("sudo was asked more than once: $(cat "$work/sudo.log")")
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    echo "FAIL ($case): ${problems[*]}; said:" >&2
    echo "$said" >&2
    failures=$((failures + 1))
  fi
}

explained=("apt-get install -y --no-install-recommends libfoo-dev bar" "as root"
  "then run scripts/run again")
check "no sudo" 1 "${explained[@]}"
stub sudo "echo \"\$*\" >>'$work/sudo.log'; echo 'sudo: a password is required' >&2; exit 1"
check "sudo refuses or wants a password" 1 "${explained[@]}"
stub sudo "echo \"\$*\" >>'$work/sudo.log'; [ \"\$1\" = -n ] && shift; exec \"\$@\""
check "sudo without a password" 0 "Installing: libfoo-dev bar"
grep -q "install -y -qq --no-install-recommends libfoo-dev bar" "$work/apt-get.log" 2>/dev/null || {
  echo "FAIL (sudo without a password): apt-get did not install the packages" >&2
  failures=$((failures + 1))
}
exit "$failures"
