#!/usr/bin/env bash
# The C++ sources in the repository's .clang-format style:
#   scripts/format.sh           formats them in place
#   scripts/format.sh --check   changes nothing; fails listing what differs
# The planted offenders of the source checks keep their own lines.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find platform eval numeric model chart app python tests bench fuzz \
  -path 'tests/reliability/*_offenders' -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print | sort)
if [ "${1:-}" = --check ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
