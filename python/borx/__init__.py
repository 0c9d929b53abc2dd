"""BORX synthetic-series generator models as numpy arrays.

    >>> import borx
    >>> model = borx.load(path, cache=False)  # path: "examples/seattle.txt", say
    >>> model.samples("KTM_Seattle").shape
    (8760, 24)

load() reads a model text file (or the cache beside it), on the project's
own readers: every real of the text may be an expression. Model.samples()
is a read-only view of the model's storage; Model.profiles() gives the
report's seasonal and annual profiles, the numbers of its CSV files;
Model.profiles_frame() and Model.to_xarray() label them for pandas and
xarray (with units and long names), Model.plot() draws the report's two
charts with matplotlib, and profiles_many() gathers many models into one
Dataset, on a thread pool or a dask cluster. A model is a sequence of its series:
len(model), the names by iterating, model[name] as samples(name).

Errors: ModelError (a ValueError) for a fault in a model file, with its
filename and lineno; ExpressionError (a ValueError) from evaluate();
FileNotFoundError and OSError for the file itself. CacheWarning (a
UserWarning) says when the cache could not be used or written.
"""

from ._errors import CacheWarning, ExpressionError, ModelError
from ._borx import Model, StateVariable, __version__, evaluate, load
from . import _labelled, _plot
from ._many import profiles_many

# The labelled results are methods of the model, written in Python.
Model.profiles_frame = _labelled.profiles_frame
Model.to_xarray = _labelled.to_xarray
Model.plot = _plot.plot

__all__ = [
    "CacheWarning",
    "ExpressionError",
    "Model",
    "ModelError",
    "StateVariable",
    "evaluate",
    "load",
    "profiles_many",
]
