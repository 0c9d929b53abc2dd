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


def stub_signatures():
    """{"load" or "Model.plot": (parameter names, with a default, keyword-only)}
    of the stub's public functions and methods."""
    found = {}

    def add(name, args):
        positional = args.posonlyargs + args.args
        defaults = [False] * (len(positional) - len(args.defaults)) + [True] * len(args.defaults)
        found[name] = [(a.arg, d, False) for a, d in zip(positional, defaults)] + [
            (a.arg, d is not None, True) for a, d in zip(args.kwonlyargs, args.kw_defaults)]

    for node in ast.parse(STUB.read_text()).body:
        if isinstance(node, ast.FunctionDef) and not node.name.startswith("_"):
            add(node.name, node.args)
        elif isinstance(node, ast.ClassDef):
            for member in node.body:
                if (isinstance(member, ast.FunctionDef) and not member.name.startswith("_")
                        and not any(getattr(d, "id", "") == "property"
                                    for d in member.decorator_list)):
                    add(f"{node.name}.{member.name}", member.args)
    return found


def parameters(function):
    return [(p.name, p.default is not p.empty, p.kind is p.KEYWORD_ONLY)
            for p in inspect.signature(function).parameters.values()]


def test_every_public_function_and_method_has_the_stubs_signature():
    # A notebook's ? and help() read inspect.signature (#56); a method's
    # first parameter is its model, whatever its name.
    stub = stub_signatures()
    assert {"load", "evaluate", "profiles_many", "Model.samples", "Model.profiles",
            "Model.profiles_frame", "Model.to_xarray", "Model.plot"} <= set(stub)
    for name, expected in stub.items():
        owner, _, member = name.rpartition(".")
        function = getattr(getattr(borx, owner) if owner else borx, member)
        got = parameters(function)
        if owner:
            assert got[0][1:] == (False, False), name
            got, expected = got[1:], expected[1:]
        assert got == expected, name


def test_help_begins_with_the_signature_and_the_docstrings_first_line():
    import pydoc

    for function, first in ((borx.load, "load(path, *, cache=True, threads=0)"),
                            (borx.evaluate, "evaluate(text, decimal='.')")):
        text = pydoc.plain(pydoc.render_doc(function)).splitlines()
        start = text.index(first)  # the line holds the signature alone
        assert text[start + 1].strip() == function.__doc__.splitlines()[0].strip()
