# Type stubs of the borx package (its extension is borx._borx).
import os
from typing import Any, Iterable, Iterator, Literal, Optional, Union

import numpy as np
import numpy.typing as npt

__version__: str

_Series = Union[int, str]
_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Array = npt.NDArray[np.float64]

class ModelError(ValueError):
    """A fault in a model file; the place is in the fields, not in the text."""

    filename: Optional[str]
    lineno: Optional[int]
    kind: str
    def __init__(self, message: str, filename: Optional[str] = ..., lineno: Optional[int] = ...,
                 kind: str = ...) -> None: ...

class ExpressionError(ValueError):
    """An expression that evaluate() cannot evaluate."""

    position: Optional[int]
    kind: str
    def __init__(self, message: str, position: Optional[int] = ..., kind: str = ...) -> None: ...

class CacheWarning(UserWarning):
    """The cache beside a model could not be used or written; the load went on."""

    filename: Optional[str]
    offset: Optional[int]
    def __init__(self, message: str, filename: Optional[str] = ...,
                 offset: Optional[int] = ...) -> None: ...

class StateVariable:
    """A state variable of the model's state reducer."""

    @property
    def name(self) -> str: ...
    @property
    def discretisation(self) -> _Array:
        """Its discretisation points (read-only)."""
    @property
    def reducer_row(self) -> _Array:
        """Its row of the state reducer (read-only)."""
    def __repr__(self) -> str: ...

class Model:
    """A loaded BORX model, made by load(); it does not change after the load."""

    @property
    def path(self) -> str:
        """The model file, as given."""
    @property
    def source(self) -> Literal["text", "cache"]:
        """Whether the text or the cache beside it served the load."""
    @property
    def format_version(self) -> int: ...
    @property
    def fourth_count(self) -> int: ...
    @property
    def step_count(self) -> int: ...
    @property
    def sample_count(self) -> int: ...
    @property
    def filter_order(self) -> int: ...
    @property
    def series_names(self) -> list[str]:
        """The series names in file order, decoded from Windows-1252."""
    def samples(self, series: _Series) -> _Array:
        """The ascending deformer samples of a series, shape (step_count, sample_count).

        A read-only view of the model's storage (no copy); it keeps the model alive.
        """
    @property
    def filters(self) -> list[tuple[_Array, _Array]]:
        """The (A, B) filter matrices; one entry for a single-filter model."""
    @property
    def state_variables(self) -> list[StateVariable]: ...
    @property
    def state_reducer(self) -> Optional[_Array]:
        """None when absent or empty."""
    @property
    def reducer_inverse(self) -> Optional[_Array]:
        """None when absent or empty."""
    @property
    def raux(self) -> Optional[_Array]:
        """The auxiliary reducer; None when absent or empty."""
    def profiles(self, series: _Series) -> dict[Literal["seasonal", "annual"], _Array]:
        """'seasonal' (96, 3) and 'annual' (365, 3): expected value, PE 20 %, PE 80 %."""
    def profiles_frame(self, series: _Series) -> dict[Literal["seasonal", "annual"], Any]:
        """profiles() as pandas DataFrames, indexed by (season, hour) and by day."""
    def to_xarray(self, *, series: Optional[_Series] = ...) -> Any:
        """The model (or one series) as an xarray Dataset: profiles, and the samples as a dask array."""
    def plot(self, series: _Series, kind: Literal["seasonal", "annual"] = ..., ax: Any = ...,
             fit_axes: bool = ...) -> Any:
        """Draws the report's seasonal or annual chart of a series with matplotlib; the Axes."""
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[str]: ...
    def __getitem__(self, series: _Series) -> _Array: ...
    def __repr__(self) -> str:
        """The summary `borx-explorer info` prints."""

def load(path: _Path, *, cache: bool = ..., threads: int = ...) -> Model:
    """Loads a model text file, or the cache beside it when that is newer."""

def evaluate(text: str, decimal: Literal[".", ","] = ...) -> float:
    """Evaluates an expression of the model language."""

def profiles_many(paths: Iterable[_Path], *, client: Any = ..., cache: bool = ...) -> Any:
    """The profiles of many models in one xarray Dataset with a model dimension."""
