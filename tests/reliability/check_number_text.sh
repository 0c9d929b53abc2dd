#!/usr/bin/env bash
# Number <-> text in the libraries, the program and the Python module goes
# through platform/numtext.hpp and the format settings, never through the C
# library's or the streams' locale-dependent conversions: under a German
# locale (which the toolkit installs with setlocale) they would read and
# write a decimal comma.
#   check_number_text.sh [--allow FILE] ROOT [DIR...]
# DIRs (under ROOT) default to the layers' folders of the repository's
# layers.txt. Exits 1 listing every offending line not in the allow list
# FILE (lines "path: text", '#' comments), and every line of FILE that
# accepts nothing any more (a file moved or changed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
allow=
if [ "${1:-}" = --allow ]; then
  allow=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  shift 2
fi
root=$1
shift
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
  source "$here/../../scripts/layers.sh"
  mapfile -t dirs < <(layer_folders "$here/../../layers.txt")
fi
cd "$root"
existing=()
for d in "${dirs[@]}"; do [ -d "$d" ] && existing+=("$d"); done

patterns=(
  # text to number through the C library
  '\b(strtod|strtof|strtold|strtod_l|atof|scanf|sscanf|fscanf|vsscanf)[[:space:]]*\('
  'std::sto(d|f|ld)[[:space:]]*\('
  # printf-style floating-point conversions
  'printf[[:space:]]*\(.*%[-+ #0]*[0-9*]*(\.[0-9*]*)?[lL]?[aAeEfFgG]'
  'std::v?format[[:space:]]*\(.*\{[0-9]*:[^}]*[aAeEfFgG]\}'
  # stream formatting of floating-point numbers, and stream locales
  'std::(fixed|scientific|hexfloat|defaultfloat|setprecision|showpoint)\b'
  '\bimbue[[:space:]]*\('
  '<<[[:space:]]*[-+]?[0-9]*\.[0-9]'
  '<<[[:space:]]*static_cast<(long[[:space:]]+)?(double|float)>'
  'std::(i|o)?stringstream'
)

accepted=()
[ -n "$allow" ] && mapfile -t accepted < <(grep -v '^#' "$allow" | grep -v '^[[:space:]]*$')
used=()
found=0
while IFS= read -r hit; do
  file=${hit%%:*}
  text=${hit#*:*:}
  entry="$file: ${text#"${text%%[![:space:]]*}"}"
  ok=0
  for i in "${!accepted[@]}"; do
    if [ "${accepted[$i]}" = "$entry" ]; then
      ok=1
      used[$i]=1
    fi
  done
  [ $ok -eq 1 ] && continue
  echo "locale-dependent number text: $hit"
  found=1
done < <([ ${#existing[@]} -eq 0 ] || for p in "${patterns[@]}"; do
           grep -rnE --include='*.cpp' --include='*.hpp' --include='*.h' "$p" "${existing[@]}" || true
         done | sort -u)
for i in "${!accepted[@]}"; do
  if [ -z "${used[$i]:-}" ]; then
    echo "allow list: no such line any more: ${accepted[$i]}"
    found=1
  fi
done
exit $found
