#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# scripts/check-target-graph against a sample project and tables written for it: it passes a
# table that allows every link, and fails, naming the library, a link the table does not allow,
# a library without a row and a row for a library the build does not have.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../../scripts/check-target-graph"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake -G Ninja -S "$here/target_graph" -B "$work/build" >/dev/null || exit 1

allowed='| `vantorel_high` | `vantorel_middle` |
| `vantorel_middle` | `vantorel_low`; libm |
| `vantorel_low` | nothing of ours |'
failures=0
# Each case: a name, the table, and what the check must say ("" for a pass).
check_case() {
  local case="$1" table="$2" wanted="$3" said status
  printf '| Library | May link |\n|---|---|\n%s\n' "$table" >"$work/doc.md"
  said="$("$check" --doc "$work/doc.md" "$work/build" 2>&1)"
  status=$?
  if [ -z "$wanted" ] && [ "$status" -ne 0 ] ||
    [ -n "$wanted" ] && { [ "$status" -eq 0 ] || [[ "$said" != *"$wanted"* ]]; }; then
    echo "FAIL ($case): status $status, said:" >&2
    echo "$said" >&2
    failures=$((failures + 1))
  fi
}
check_case "every link allowed" "$allowed" ""
check_case "a link not allowed" "${allowed/\`vantorel_low\`; libm/libm}" \
  "vantorel_middle links vantorel_low, which its row does not allow"
check_case "a library without a row" "$(grep -v '^| `vantorel_low`' <<<"$allowed")" \
  "vantorel_low has no row"
check_case "a row for no library" "$allowed
| \`vantorel_gone\` | nothing of ours |" "the row of vantorel_gone names no library of the builds"
exit "$failures"
