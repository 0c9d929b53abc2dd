#!/usr/bin/env bash
# catalogue-keys.sh OUT.pot: every text of the catalogue written in the code
# (marked N_("...")), as a template to translate.
# catalogue-keys.sh --check: po/es.po translates each of them and holds no
# other (ctest runs it).
set -euo pipefail
cd "$(dirname "$0")/.."
# The C++ code marks its texts N_("..."), the Python package's own _say("...").
keys() {
  local cpp py
  cpp=$(mktemp --suffix=.pot) py=$(mktemp --suffix=.pot)
  git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' |
    grep -v -e '^tests/' -e '^bench/' -e '^fuzz/' |
    xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=N_ --flag=N_:1:c-format \
      --no-location --sort-output --files-from=- --output="$cpp"
  git ls-files --cached --others --exclude-standard -- 'python/borx/*.py' |
    xgettext --from-code=UTF-8 --language=Python --keyword= --keyword=_say \
      --flag=_say:1:c-format --no-location --sort-output --files-from=- --output="$py"
  msgcat --use-first --sort-output "$cpp" "$py" --output="$1"
  rm -f "$cpp" "$py"
}
if [ "${1:-}" != "--check" ]; then
  keys "$1"
  exit
fi
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
keys "$pot"
msgcmp po/es.po "$pot"                       # every text has its Spanish
msgcmp --use-untranslated "$pot" po/es.po    # and es.po no text the code lost
