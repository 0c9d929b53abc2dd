#!/usr/bin/env bash
# Builds the program and runs its main job on the bundled example model:
# the two profile charts of each of its three series, written into the
# fixed output folder ($HOME/basura/), which the command line creates.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release
build/release/app/borx-explorer report examples/seattle.txt
echo "The charts are in ${HOME}/basura/ (PerfilDiarioEstacional_*.jpg, PerfilAnual_*.jpg)."
