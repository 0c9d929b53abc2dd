#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, fuzz and
# benchmark. This is the single list of system dependencies. Safe to run
# again: packages already present are skipped, and so is the locale.
set -euo pipefail

packages=(
  # compiler and build tools, and the format check
  build-essential g++ cmake ninja-build pkg-config git clang-format
  # toolkit: widgets, raster painting and the PNG writer; SVG output
  qt6-base-dev libgl-dev qt6-svg-dev
  # the JPEG encoder (libjpeg-turbo), and TurboJPEG for the chart benchmark's baseline
  libjpeg62-turbo-dev libturbojpeg0-dev
  # tests and benchmarks, and the profiler the benchmarks' figures are
  # explained with (page faults, CPU by library)
  libgtest-dev libgmock-dev googletest libbenchmark-dev linux-perf
  # the window's tests on a real X display: a virtual X server, screenshots,
  # a window manager, keys sent to the window and the mouse moved by a script
  xvfb imagemagick openbox xdotool
  # the window speaks Spanish in Qt's own dialogs too
  qt6-translations-l10n
  # the PDF test reads the page count and size
  poppler-utils
  # the one font the charts are drawn with
  fonts-dejavu-core
  # fuzzing: clang with the libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # locale tests run under de_DE.UTF-8 and es_ES.UTF-8 (with the C library's
  # Spanish texts); time-zone tests use Europe/Madrid
  locales libc-l10n tzdata
  # the Spanish catalogue: msgfmt compiles it, xgettext and msgcmp check it
  gettext
  # end-to-end benchmark peer; the Python module, its tests and its example
  python3 python3-numpy python3-matplotlib
  pybind11-dev python3-dev python3-pytest
  # the Python package built the standard way: pip, a venv, a wheel
  python3-build python3-venv python3-pip python3-setuptools python3-wheel
  # the Python package's labelled results and its runs on a dask cluster
  python3-pandas python3-xarray python3-netcdf4 python3-dask python3-distributed
  # the Debian package: CPack's computed dependencies need dpkg-shlibdeps
  # and file; the package test's checkers of the package, its desktop entry,
  # metainfo, manual page, model file type (gio) and completion
  dpkg-dev file lintian desktop-file-utils appstream shared-mime-info
  libglib2.0-bin bash-completion groff-base
  # scripts/icons.sh renders the icon's sizes, and the chart tests render
  # the SVG charts; the chart tests' XML check
  librsvg2-bin libxml2-utils
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The locale tests run under de_DE.UTF-8 (a decimal comma) and es_ES.UTF-8
# (the command line and the system's own texts in Spanish).
for loc in de_DE es_ES; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8$"; then
    echo "setup: generating the $loc.UTF-8 locale"
    if ! grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$loc.UTF-8 UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo[@]}" locale-gen >/dev/null
  fi
done
