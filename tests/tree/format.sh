#!/usr/bin/env bash
# Every C++ source of the tree as the repository's .clang-format has it:
# clang-format --dry-run -Werror over each .cpp and .h outside the build
# directories. Without clang-format the test is skipped (exit 77), with a
# line that says so.
#   format.sh SOURCE_DIR
set -euo pipefail
root=$1
if ! command -v clang-format >/dev/null; then
  echo "SKIP: clang-format is not installed (scripts/test installs it)"
  exit 77
fi
mapfile -d '' files < <(find "$root" \( -path "$root/.*" -o -path "$root/build*" \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ "${#files[@]}" -gt 100 ] || { echo "FAIL: only ${#files[@]} sources found under $root"; exit 1; }
if ! clang-format --style=file --dry-run -Werror "${files[@]}"; then
  echo "FAIL: formatted otherwise than .clang-format says; clang-format -i FILE puts it right"
  exit 1
fi
echo "PASS: ${#files[@]} sources as .clang-format has them ($(clang-format --version))"
