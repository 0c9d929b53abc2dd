#!/usr/bin/env bash
# Builds the program and runs its main job on the bundled example model.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release
build/release/app/borx-explorer --version
