#!/usr/bin/env bash
# Formats every C++ file of the tree with the root .clang-format, or, with
# --check, lists the files that are not formatted and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
command -v clang-format >/dev/null || { echo "format: clang-format is missing (run scripts/setup.sh)" >&2; exit 1; }
mapfile -t files < <(find qelengine qtopengl tests platform bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
if [ "${1:-}" = "--check" ]; then
  mapfile -t bad < <(clang-format --dry-run --Werror "${files[@]}" 2>&1 |
                     sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
  if [ ${#bad[@]} -gt 0 ]; then
    echo "format: ${#bad[@]} file(s) not formatted (run scripts/format.sh):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
else
  clang-format -i "${files[@]}"
fi
