#!/usr/bin/env bash
# catalogue-keys.sh OUT.pot: every text of the catalogue written in the code
# (marked N_("...")), as a template; po/es.po must translate each of them
# (`msgcmp po/es.po OUT.pot` checks it, and ctest runs that check).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' | grep -v -e '^tests/' -e '^bench/' -e '^fuzz/' |
  xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=N_ --flag=N_:1:c-format \
    --no-location --sort-output --omit-header --files-from=- --output="$1"
