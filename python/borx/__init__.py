"""BORX synthetic-series generator models as numpy arrays.

    >>> import borx
    >>> model = borx.load(path, cache=False)  # path: "examples/seattle.txt", say
    >>> model.samples("KTM_Seattle").shape
    (8760, 24)

load() reads a model text file (or the cache beside it), on the project's
own readers: every real of the text may be an expression. Model.samples()
is a read-only view of the model's storage; Model.profiles() gives the
report's seasonal and annual profiles, the numbers of its CSV files.

Errors: ModelError (a ValueError) for a fault in a model file, with its
filename and lineno; ExpressionError (a ValueError) from evaluate();
FileNotFoundError and OSError for the file itself. CacheWarning (a
UserWarning) says when the cache could not be used or written.
"""

from ._errors import CacheWarning, ExpressionError, ModelError
from ._borx import Model, StateVariable, __version__, evaluate, load

__all__ = [
    "CacheWarning",
    "ExpressionError",
    "Model",
    "ModelError",
    "StateVariable",
    "evaluate",
    "load",
]
