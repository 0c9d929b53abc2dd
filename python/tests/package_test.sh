#!/usr/bin/env bash
# The package built the standard way, in a fresh clone of the sources with
# no build folder and without the network: a wheel by `python3 -m build`,
# and `pip install .`, each into a venv of Debian's python3. Each install has
# its metadata, the program's version and loads the example; pip uninstall
# removes it; the clone is left without files git does not know or ignore.
#   package_test.sh SOURCE_DIR BORX_EXPLORER
set -euo pipefail
src=$1
explorer=$2
python=/usr/bin/python3
if ! git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  echo "package_test: $src is not a git checkout; nothing to clone"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/src"
version=$("$explorer" --version)
version=${version#borx-explorer }

# check VENV: the installed package, seen from a folder outside the clone.
check() {
  (cd "$work" && "$1/bin/python" - "$src/examples/seattle.txt" "$version") <<'PY'
import importlib.metadata
import pathlib
import sys

import borx

path, version = sys.argv[1:]
assert importlib.metadata.version("borx") == borx.__version__ == version, (
    importlib.metadata.version("borx"), borx.__version__, version)
assert pathlib.Path(borx.__file__).is_relative_to(sys.prefix), borx.__file__
assert importlib.metadata.requires("borx")[0] == "numpy"
assert borx.load(path, cache=False).samples("KTM_Seattle").shape == (8760, 24)
PY
  "$1/bin/pip" uninstall -q -y borx
  if (cd "$work" && "$1/bin/python" -c "import borx" 2>/dev/null); then
    echo "package_test: borx still imports after pip uninstall" >&2
    exit 1
  fi
}

log=$work/build.log
(cd "$work/src" && "$python" -m build --wheel --no-isolation --outdir "$work/dist") >"$log" 2>&1 ||
  { cat "$log"; exit 1; }
"$python" -m venv --system-site-packages "$work/wheel"
"$work/wheel/bin/pip" install -q --no-index --no-build-isolation "$work"/dist/borx-*.whl
check "$work/wheel"

"$python" -m venv --system-site-packages "$work/tree"
(cd "$work/src" && "$work/tree/bin/pip" install -q --no-index --no-build-isolation .) >"$log" 2>&1 ||
  { cat "$log"; exit 1; }
check "$work/tree"

droppings=$(git -C "$work/src" status --porcelain)
if [ -n "$droppings" ]; then
  echo "package_test: the build left files in the tree:" >&2
  echo "$droppings" >&2
  exit 1
fi
echo "package_test: wheel and pip install . of borx $version installed and removed"
