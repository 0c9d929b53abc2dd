"""The docstrings' examples run as doctest runs them, from any folder: they
load the example model (the test gives its path) with cache=False and write
nothing; and every public function and method has one."""

import doctest
import inspect

import pytest

import borx
import borx._borx
import borx._errors
import borx._labelled
import borx._many
import borx._plot
from conftest import SOURCE

try:
    import matplotlib

    matplotlib.use("Agg")  # Model.plot's example draws off screen, whatever the display
except ImportError:
    pass


def _docstring_tests():
    finder = doctest.DocTestFinder()
    found = []
    for module in (borx, borx._borx, borx._errors, borx._labelled, borx._many, borx._plot):
        found += [t for t in finder.find(module) if t.examples]
    return sorted(found, key=lambda t: t.name)


TESTS = _docstring_tests()


@pytest.mark.parametrize("test", TESTS, ids=[t.name for t in TESTS])
def test_a_docstring_example_runs(test, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    test.globs.update(borx=borx, path=str(SOURCE / "examples" / "seattle.txt"))
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    report = []
    runner.run(test, out=report.append)
    assert runner.failures == 0, "".join(report)
    assert list(tmp_path.iterdir()) == []


def _public_routines():
    names = [n for n in borx.__all__ if inspect.isroutine(getattr(borx, n))]
    names += [f"Model.{n}" for n, v in vars(borx.Model).items()
              if not n.startswith("_") and inspect.isroutine(v)]
    return names


@pytest.mark.parametrize("name", _public_routines())
def test_every_public_function_and_method_has_an_example(name):
    obj = borx
    for part in name.split("."):
        obj = getattr(obj, part)
    assert ">>>" in (obj.__doc__ or "")


def test_the_package_and_its_names_have_examples():
    names = {t.name.rpartition(".")[2] for t in TESTS}
    assert {"borx", "load", "evaluate", "samples", "profiles", "ModelError", "profiles_frame",
            "to_xarray", "profiles_many"} <= names
