#!/usr/bin/env bash
# Number <-> text in the model, cache, CSV and report code goes through
# platform/numtext.hpp and the format settings, never through the C
# library's or the streams' locale-dependent conversions: under a German
# locale (which the toolkit installs with setlocale) they would read and
# write a decimal comma.
#   check_number_text.sh ROOT [DIR...]     (default DIRs: the libraries)
# Exits 1 listing every offending line not in the allow-list beside this
# script (lines "path: text", '#' comments).
set -euo pipefail
root=$1
shift
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(model app eval numeric platform chart)
allow="$(dirname "$0")/number_text_allow.txt"
cd "$root"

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

found=0
while IFS= read -r hit; do
  file=${hit%%:*}
  text=${hit#*:*:}
  if [ -f "$allow" ] && grep -v '^#' "$allow" | grep -qF "$file: ${text#"${text%%[![:space:]]*}"}"; then
    continue
  fi
  echo "locale-dependent number text: $hit"
  found=1
done < <(for p in "${patterns[@]}"; do
           grep -rnE --include='*.cpp' --include='*.hpp' --include='*.h' "$p" "${dirs[@]}" || true
         done | sort -u)
exit $found
