"""Labelled results of a model, in the conventions of pandas and xarray: the
profiles as DataFrames indexed by season and hour or by day, and the whole
model as an xarray Dataset whose samples are a dask array over the model's
own storage (no copy until computed). pandas, xarray and dask are optional:
a function that needs one says so when it is missing."""

import functools
import importlib
import uuid
import warnings

import numpy as np

# The seasons in the order of the seasonal profile's rows, 24 hours each.
SEASONS = ("verano", "otoño", "invierno", "primavera")
# The profile columns: the expected value, PE 20 % and PE 80 %.
STATISTICS = ("VE", "PE_20%", "PE_80%")
HOURS = 24
DAYS = 365


def require(package, needed_by, extra):
    """The module of an optional package, or an ImportError that names it."""
    try:
        return importlib.import_module(package)
    except ImportError as e:
        raise ImportError(f"{needed_by} needs {package}, which is not installed "
                          f"(pip install 'borx[{extra}]', or Debian's "
                          f"python3-{package.lower()})", name=package) from e


def _has(package):
    try:
        importlib.import_module(package)
    except ImportError:
        return False
    return True


@functools.cache
def _frame_indexes():
    """The seasonal and annual row indexes and the columns, made once: a
    MultiIndex takes longer to make than the profiles to compute."""
    pd = importlib.import_module("pandas")
    return (pd.MultiIndex.from_product([SEASONS, range(HOURS)], names=["season", "hour"]),
            pd.RangeIndex(1, DAYS + 1, name="day"), pd.Index(STATISTICS, name="statistic"))


def profiles_frame(model, series):
    """profiles_frame(series) -> dict of pandas.DataFrame

    The profiles of a series (by index, or by name) as profiles() gives them,
    labelled: 'seasonal' indexed by season ("verano", "otoño", "invierno",
    "primavera") and hour (0-23), 'annual' by day (1-365); the columns are
    VE, PE_20% and PE_80%. The same numbers as profiles(), bit for bit.

        >>> frames = borx.load(path, cache=False).profiles_frame("KTM_Seattle")
        >>> frames["seasonal"].loc[("verano", 12)].round(3).tolist()
        [0.538, 0.668, 0.402]
        >>> frames["annual"].index[[0, -1]].tolist(), list(frames["annual"].columns)
        ([1, 365], ['VE', 'PE_20%', 'PE_80%'])
    """
    pd = require("pandas", "profiles_frame()", "pandas")
    p = model.profiles(series)
    # Views share the labels but not the names, which a caller may set.
    seasons, days, columns = _frame_indexes()
    return {"seasonal": pd.DataFrame(p["seasonal"], index=seasons.view(), columns=columns.view(),
                                     copy=False),
            "annual": pd.DataFrame(p["annual"], index=days.view(), columns=columns.view(),
                                   copy=False)}


def profile_arrays(model, series):
    """The profiles of the series (indexes): (series, season, hour,
    statistic) and (series, day, statistic) arrays."""
    seasonal = np.empty((len(series), len(SEASONS), HOURS, len(STATISTICS)))
    annual = np.empty((len(series), DAYS, len(STATISTICS)))
    for k, i in enumerate(series):
        p = model.profiles(i)
        seasonal[k] = p["seasonal"].reshape(len(SEASONS), HOURS, len(STATISTICS))
        annual[k] = p["annual"]
    return seasonal, annual


def first_of_each(names):
    """The indexes of the first series of each name, in order, and the names
    that repeat."""
    first, repeated = {}, []
    for i, name in enumerate(names):
        if name not in first:
            first[name] = i
        elif name not in repeated:
            repeated.append(name)
    return list(first.values()), repeated


def warn_repeated(path, repeated, stacklevel):
    """One warning for the names that repeat in a model, if any."""
    if repeated:
        warnings.warn(f"{path}: the series names {', '.join(repeated)} repeat: the first series "
                      "of each name is kept, as samples(name) gives it", RuntimeWarning,
                      stacklevel=stacklevel + 1)


def profile_coordinates():
    return {"season": list(SEASONS), "hour": np.arange(HOURS), "day": np.arange(1, DAYS + 1),
            "statistic": list(STATISTICS)}


def _samples_array(model, series):
    """The samples of the series (indexes) as one dask array (series, step,
    sample), a chunk a series, each chunk a view of samples() (no copy). The
    graph is written out: dask.array.from_array would hash each view's bytes
    to name it, which costs more than the whole Dataset."""
    import dask.array as da

    name = f"borx-samples-{uuid.uuid4().hex}"
    graph = {(name, k, 0, 0): model.samples(i)[np.newaxis] for k, i in enumerate(series)}
    chunks = ((1,) * len(series), (model.step_count,), (model.sample_count,))
    return da.Array(graph, name, chunks, dtype=np.float64, meta=np.empty((0, 0, 0)))


def to_xarray(model):
    """to_xarray() -> xarray.Dataset

    The model as a Dataset: seasonal(series, season, hour, statistic),
    annual(series, day, statistic), and samples(series, step, sample), a dask
    array over the zero-copy views of samples() (left out without dask, and
    the attribute 'samples' says so); the attributes path, source and
    format_version. ds.to_netcdf() writes it (with netCDF4 installed). A
    series name that repeats keeps its first series, as samples(name) does
    (a RuntimeWarning names it; the report's files, one pair a name, show
    the last).

        >>> ds = borx.load(path, cache=False).to_xarray()
        >>> dict(ds.samples.sizes)
        {'series': 3, 'step': 8760, 'sample': 24}
        >>> float(ds.seasonal.sel(series="KTM_Seattle", season="verano", hour=12,
        ...                       statistic="VE").round(3))
        0.538
    """
    xr = require("xarray", "to_xarray()", "xarray")
    names = model.series_names
    kept, repeated = first_of_each(names)
    warn_repeated(model.path, repeated, stacklevel=2)
    seasonal, annual = profile_arrays(model, kept)
    coords = {"series": [names[i] for i in kept], **profile_coordinates()}
    data = {"seasonal": (("series", "season", "hour", "statistic"), seasonal),
            "annual": (("series", "day", "statistic"), annual)}
    attrs = {"path": str(model.path), "source": model.source,
             "format_version": model.format_version}
    if _has("dask"):
        if len(model):
            data["samples"] = (("series", "step", "sample"), _samples_array(model, kept))
            coords["step"] = np.arange(1, model.step_count + 1)
            coords["sample"] = np.arange(1, model.sample_count + 1)
    else:
        attrs["samples"] = "left out: dask is not installed"
    return xr.Dataset(data, coords=coords, attrs=attrs)
