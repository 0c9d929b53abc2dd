"""The Python package's build (setup.py, #46) says what the system must
give when it is missing: CMake, and pybind11's CMake package with the
interpreter's headers, each named by its Debian package, before anything is
built."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

SOURCE_DIR = pathlib.Path(os.environ["BORX_SOURCE_DIR"])
DEBIAN_PACKAGES = "apt install cmake pybind11-dev python3-dev"


@pytest.fixture
def tree(tmp_path):
    """setup.py and what it reads before the build, in a folder of their own."""
    src = tmp_path / "src"
    (src / "python").mkdir(parents=True)
    for name in ["setup.py", "pyproject.toml", "CMakeLists.txt"]:
        shutil.copy(SOURCE_DIR / name, src / name)
    shutil.copytree(SOURCE_DIR / "python" / "borx", src / "python" / "borx")
    return src


# The cmake on PATH: none, or one whose configure finds no pybind11 and so
# leaves the module out, as the project's CMake does without it.
@pytest.mark.parametrize("cmake,said", [
    (None, "error: cmake is not installed; "),
    ("#!/bin/sh\nexit 0\n", "error: CMake found no pybind11 or no Python headers for "),
])
def test_a_build_without_what_the_system_gives_names_its_debian_packages(tree, tmp_path, cmake,
                                                                          said):
    tools = tmp_path / "bin"
    tools.mkdir()
    if cmake is not None:
        (tools / "cmake").write_text(cmake)
        (tools / "cmake").chmod(0o755)
    r = subprocess.run([sys.executable, "setup.py", "-q", "build_ext"], cwd=tree,
                       env={**os.environ, "PATH": str(tools)}, capture_output=True, text=True)
    assert r.returncode == 1, r.stdout + r.stderr
    (line,) = [line for line in r.stderr.splitlines() if line.startswith("error: ")]
    assert line.startswith(said) and DEBIAN_PACKAGES in line, r.stderr
    assert "Traceback" not in r.stderr
    assert not list(tree.rglob("_borx*.so"))
