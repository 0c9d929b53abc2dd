#!/usr/bin/env bash
# Builds and runs the whole test suite: the release preset, the sanitizer
# preset, and the release suite again under a German locale (decimal comma),
# which must change no result.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset release
cmake --workflow --preset asan

if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "== release suite under LC_ALL=de_DE.UTF-8"
  LC_ALL=de_DE.UTF-8 ctest --preset release
else
  echo "test-all: the de_DE.UTF-8 locale is missing (scripts/setup.sh makes it)" >&2
  exit 1
fi
