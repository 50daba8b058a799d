#!/usr/bin/env bash
# Checks every C++ file of the tree against .clang-format; exits 1 and names the files that differ.
# With --fix, rewrites them in place instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fix=0
case ${1:-} in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--fix]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || bash scripts/setup.sh

mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cc')
[ ${#files[@]} -gt 0 ] || { echo "no C++ files found" >&2; exit 1; }
if [ "$fix" = 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i --style=file
  exit 0
fi
differ=()
for f in "${files[@]}"; do
  clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || differ+=("$f")
done
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "${#differ[@]} of ${#files[@]} files differ from .clang-format (scripts/format.sh --fix rewrites them)" >&2
  exit 1
fi
echo "all ${#files[@]} files follow .clang-format"
