"""The build of the borx package: the extension borx._borx comes from the
project's CMake, configured without the toolkit (only the libraries the
module needs); the Python files are python/borx/. Everything the build
makes goes below build/python-package/, which git ignores."""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.errors import SetupError

ROOT = pathlib.Path(__file__).resolve().parent
BUILD = ROOT / "build" / "python-package"


def project_version():
    """The version of the top CMakeLists.txt's project(), the one source."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", text).group(1)


# What the build takes from the system rather than from PyPI: CMake, and
# pybind11's CMake package with the interpreter's headers.
NEEDS = ("the extension is built by the project's CMake with the system's pybind11: on Debian, "
         "apt install cmake pybind11-dev python3-dev (scripts/setup.sh installs them), then "
         "pip install --no-build-isolation .")


class BuildNeedsError(SetupError):
    """A tool or library the build takes from the system is missing: said
    in one line ("error: ..."), without a traceback."""


class CMakeBuild(build_ext):
    """Builds each extension as a target of the project's CMake."""

    def build_extension(self, ext):
        if shutil.which("cmake") is None:
            raise BuildNeedsError(f"cmake is not installed; {NEEDS}")
        build = BUILD / "cmake"
        # The configure leaves the package's Python files in the build only
        # when it found pybind11 and the headers: a stale copy must not pass.
        configured = build / "python" / "borx" / "__init__.py"
        configured.unlink(missing_ok=True)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), *generator,
                        "-DCMAKE_BUILD_TYPE=Release", "-DBORX_BUILD_QT=OFF",
                        # Proof that nothing of the toolkit is looked for.
                        "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        if not configured.exists():
            raise BuildNeedsError(f"CMake found no pybind11 or no Python headers for "
                                  f"{sys.executable}; {NEEDS}")
        target = ext.name.rpartition(".")[2]
        subprocess.run(["cmake", "--build", str(build), "--target", target], check=True)
        (built,) = (build / "python" / "borx").glob(f"{target}.*.so")
        destination = pathlib.Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, destination)


BUILD.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    ext_modules=[Extension("borx._borx", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(BUILD)}, "egg_info": {"egg_base": str(BUILD)}},
)
