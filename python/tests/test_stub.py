"""The stub file describes the module as it is, and everything public has
a docstring."""

import ast
import inspect
import pathlib

import borx

STUB = pathlib.Path(borx.__file__).with_name("__init__.pyi")


def stub_names():
    """{name: set of member names (None for a function or a variable)}."""
    names = {}
    for node in ast.parse(STUB.read_text()).body:
        if isinstance(node, ast.ClassDef):
            names[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)} | {
                n.target.id for n in node.body if isinstance(n, ast.AnnAssign)}
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = None
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = None
    return names


# The special methods the stub declares: a model's repr and its sequence.
DUNDERS = {"__repr__", "__len__", "__iter__", "__getitem__"}


def public_members(cls):
    """What the stub should declare of a class: an exception's fields, or a
    class's properties, methods and repr."""
    if issubclass(cls, BaseException):
        return set(vars(cls("message")))
    return {n for n in vars(cls) if not n.startswith("_") or n in DUNDERS}


def test_the_stub_names_what_the_module_has():
    stub = stub_names()
    assert set(stub) == set(borx.__all__) | {"__version__"}
    for name, members in stub.items():
        if members is not None:
            assert members - {"__init__"} == public_members(getattr(borx, name)), name


def test_everything_public_has_a_docstring():
    for name in borx.__all__:
        obj = getattr(borx, name)
        assert inspect.getdoc(obj), name
        if inspect.isclass(obj) and not issubclass(obj, BaseException):
            for member, value in vars(obj).items():
                if not member.startswith("_") or member in DUNDERS:
                    assert inspect.getdoc(value), f"{name}.{member}"
