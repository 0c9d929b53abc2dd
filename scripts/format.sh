#!/usr/bin/env bash
# The C++ sources in the repository's .clang-format style:
#   scripts/format.sh                  formats them in place
#   scripts/format.sh --check [ROOT]   changes nothing; fails listing what
#                                      differs (ROOT: another tree to check)
# The sources are those of the folders of layers.txt. The planted offenders
# of the source checks keep their own lines.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/layers.sh"
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
cd "${1:-$repo}"
mapfile -t folders < <(source_folders "$repo/layers.txt")
existing=()
for d in "${folders[@]}"; do [ -d "$d" ] && existing+=("$d"); done
mapfile -t files < <(find "${existing[@]}" -path 'tests/reliability/*_offenders' -prune -o \
  \( -name '*.cpp' -o -name '*.hpp' \) -print | sort)
if [ $check -eq 1 ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
