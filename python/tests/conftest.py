"""Fixtures of the borx module's tests: small model texts written by the
tests themselves, the bundled example model, and the command line."""

import os
import pathlib
import shutil

import pytest

SOURCE = pathlib.Path(os.environ.get("BORX_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))

# The small model that the C++ tests use too: version 1, two series of
# three steps with four samples (some written as expressions, in any
# order), one filter block (4 columns of A, 2 of B), two state variables and
# an auxiliary reducer of one row.
SMALL_MODEL = (SOURCE / "tests" / "model" / "small_model.txt").read_text(
    encoding="ascii").splitlines()


def model_text(lines=SMALL_MODEL, replace=None):
    """The model's text, with the lines of `replace` ({old: new}) replaced."""
    replace = replace or {}
    missing = set(replace) - set(lines)
    assert not missing, f"no such lines: {missing}"
    return "".join(replace.get(line, line) + "\n" for line in lines)


def write_model(path, text):
    path = pathlib.Path(path)
    path.write_bytes(text.encode("cp1252") if isinstance(text, str) else text)
    return path


def set_times(text, cache):
    """Makes the cache strictly newer than the text, so that it serves: a second
    after the text's newest time, its modification or its change time (which
    no test can set back)."""
    os.utime(text, (1577836800, 1577836800))  # 2020-01-01
    st = os.stat(text)
    newest = max(st.st_mtime_ns, st.st_ctime_ns) + 1_000_000_000
    os.utime(cache, ns=(newest, newest))


@pytest.fixture
def small_model(tmp_path):
    return write_model(tmp_path / "modelo.txt", model_text())


@pytest.fixture(scope="session")
def example_dir(tmp_path_factory):
    """A copy of the bundled example model, so that no test writes its cache
    beside the original."""
    d = tmp_path_factory.mktemp("example")
    shutil.copy(SOURCE / "examples" / "seattle.txt", d / "seattle.txt")
    return d


@pytest.fixture(scope="session")
def example_path(example_dir):
    return example_dir / "seattle.txt"


@pytest.fixture(scope="session")
def explorer():
    program = os.environ.get("BORX_EXPLORER")
    if not program:
        candidate = SOURCE / "build" / "release" / "app" / "borx-explorer"
        program = str(candidate) if candidate.exists() else None
    if not program:
        pytest.skip("BORX_EXPLORER (the command line) is not given")
    return program


def module_env(**extra):
    """The environment of a child process that imports this borx package."""
    import borx

    package_parent = str(pathlib.Path(borx.__file__).resolve().parents[1])
    path = os.environ.get("PYTHONPATH")
    return dict(os.environ, PYTHONPATH=package_parent + (os.pathsep + path if path else ""), **extra)
