"""Labelled results of a model, in the conventions of pandas and xarray: the
profiles as DataFrames indexed by season and hour or by day, and the whole
model as an xarray Dataset whose samples are a dask array over the model's
own storage (no copy until computed). pandas, xarray and dask are optional:
a function that needs one says so when it is missing."""

import functools
import importlib
import operator
import os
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


# The CF units of each kind of series, as the charts' axes tell them
# ("[p.u.]", "[°C]", "[m/s]").
UNITS = {"clearness_index": "1", "temperature": "degC", "wind": "m s-1"}
# The long names of the variables and coordinates.
LONG_NAMES = {
    "seasonal": "seasonal daily profile",
    "annual": "annual cycle",
    "samples": "deformer samples, ascending in each step",
    "error": "why the model failed (empty when it did not)",
    "series": "series name",
    "season": "season",
    "hour": "hour of the day",
    "day": "day of the year",
    "statistic": "statistic",
    "step": "time step",
    "sample": "sample of the step",
    "units": "units of the series",
    "y_title": "axis title of the series' seasonal chart",
    "annual_y_title": "axis title of the series' annual chart",
    "model": "model",
    "path": "model file",
}
STATISTICS_MEANING = ("VE: the expected value (the mean); PE_20%: the value exceeded with "
                      "probability 0.2 (the 0.8 quantile); PE_80%: the value exceeded with "
                      "probability 0.8 (the 0.2 quantile)")
SOURCE_MEANING = {
    "text": "read from the model text",
    "cache": "read from the cache beside the model text, which stores each step's samples "
             "to 1/65,000 of the step's range: they may differ from the text's in the 5th "
             "or 6th digit",
}


def label(dataset):
    """Gives the dataset's variables and coordinates their long names (and
    the statistic coordinate its meaning); returns the dataset."""
    for name, variable in dataset.variables.items():
        if name in LONG_NAMES:
            variable.attrs["long_name"] = LONG_NAMES[name]
    if "statistic" in dataset.variables:
        dataset["statistic"].attrs["description"] = STATISTICS_MEANING
    return dataset


def _seasons(pd):
    """The seasons as an ordered categorical, in the report's order."""
    return pd.CategoricalIndex(SEASONS, categories=SEASONS, ordered=True, name="season")


@functools.cache
def _frame_indexes():
    """The seasonal and annual row indexes and the columns, made once: a
    MultiIndex takes longer to make than the profiles to compute."""
    pd = importlib.import_module("pandas")
    return (pd.MultiIndex.from_product([_seasons(pd), range(HOURS)], names=["season", "hour"]),
            pd.RangeIndex(1, DAYS + 1, name="day"), pd.Index(STATISTICS, name="statistic"))


def profiles_frame(model, series):
    """profiles_frame(series) -> dict of pandas.DataFrame

    The profiles of a series (by index, or by name) as profiles() gives them,
    labelled: 'seasonal' indexed by season and hour (0-23), 'annual' by day
    (1-365, the 'dia' of the report's annual CSV file); the columns are VE,
    PE_20% and PE_80%. The season is an ordered categorical in the report's
    order ("verano", "otoño", "invierno", "primavera"), which unstack,
    groupby and sorting keep. The same numbers as profiles(), bit for bit.

        >>> frames = borx.load(path, cache=False).profiles_frame("KTM_Seattle")
        >>> frames["seasonal"].loc[("verano", 12)].round(3).tolist()
        [0.538, 0.668, 0.402]
        >>> list(frames["seasonal"]["VE"].unstack("season").columns)
        ['verano', 'otoño', 'invierno', 'primavera']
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
        from ._borx import _say
        warnings.warn(_say("%1$s: the series names %2$s repeat: the first series of each name "
                           "is kept, as samples(name) gives it",
                           [os.fsdecode(path), ", ".join(repeated)]), RuntimeWarning,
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


def series_coordinates(names):
    """The units and the report's charts' axis titles of the series names,
    as coordinates along series."""
    from ._borx import _chart_frame

    charts = [(_chart_frame(n, "seasonal"), _chart_frame(n, "annual")) for n in names]
    return {"units": ("series", [UNITS[s["series_kind"]] for s, _ in charts]),
            "y_title": ("series", [s["y_title"] for s, _ in charts]),
            "annual_y_title": ("series", [a["y_title"] for _, a in charts])}


def _series_index(model, series):
    """The index of a series given by name (its first series) or index; the
    KeyError or IndexError samples(series) raises."""
    model.samples(series)
    if isinstance(series, str):
        return model.series_names.index(series)
    return operator.index(series) % len(model)


def to_xarray(model, *, series=None):
    """to_xarray(*, series=None) -> xarray.Dataset

    The model as a Dataset: seasonal(series, season, hour, statistic),
    annual(series, day, statistic), and samples(series, step, sample), a dask
    array over the zero-copy views of samples() (left out without dask, and
    the attribute 'samples' says so). Every variable and coordinate has a
    long_name, the statistic coordinate a description of VE, PE_20% and
    PE_80%; along series, the coordinates units (CF: '1' for a clearness
    index, 'degC', 'm s-1') and y_title and annual_y_title, the report's
    charts' axis titles. The attributes: path, source, source_meaning (what
    a cache read means for the samples) and format_version.
    ds.to_netcdf() writes it all (with netCDF4 installed). A series name
    that repeats keeps its first series, as samples(name) does (a
    RuntimeWarning names it; the report's files, one pair a name, show the
    last). series (a name or an index) gives that series alone, its units,
    long_name and y_title the variables' attributes, so that plot() shows
    the unit.

        >>> ds = borx.load(path, cache=False).to_xarray()
        >>> dict(ds.samples.sizes)
        {'series': 3, 'step': 8760, 'sample': 24}
        >>> float(ds.seasonal.sel(series="KTM_Seattle", season="verano", hour=12,
        ...                       statistic="VE").round(3))
        0.538
        >>> ds.units.sel(series="TMP_Seattle").item(), ds.seasonal.attrs["long_name"]
        ('degC', 'seasonal daily profile')
        >>> tmp = borx.load(path, cache=False).to_xarray(series="TMP_Seattle")
        >>> tmp.seasonal.attrs["units"], tmp.seasonal.attrs["y_title"]
        ('degC', 'Temperatura [°C]')
    """
    xr = require("xarray", "to_xarray()", "xarray")
    names = model.series_names
    if series is None:
        kept, repeated = first_of_each(names)
        warn_repeated(model.path, repeated, stacklevel=2)
    else:
        kept = [_series_index(model, series)]
    seasonal, annual = profile_arrays(model, kept)
    coords = {"series": [names[i] for i in kept],
              **series_coordinates([names[i] for i in kept]),
              **profile_coordinates()}
    data = {"seasonal": (("series", "season", "hour", "statistic"), seasonal),
            "annual": (("series", "day", "statistic"), annual)}
    attrs = {"path": str(model.path), "source": model.source,
             "source_meaning": SOURCE_MEANING[model.source],
             "format_version": model.format_version}
    if _has("dask"):
        if len(model):
            data["samples"] = (("series", "step", "sample"), _samples_array(model, kept))
            coords["step"] = np.arange(1, model.step_count + 1)
            coords["sample"] = np.arange(1, model.sample_count + 1)
    else:
        attrs["samples"] = "left out: dask is not installed"
    ds = label(xr.Dataset(data, coords=coords, attrs=attrs))
    if series is None:
        return ds
    return _one_series(ds, model, kept[0])


def _one_series(ds, model, index):
    """The Dataset of one series: its units and axis titles become the
    variables' attributes (the seasonal chart's title for seasonal and the
    samples, the annual chart's for annual)."""
    one = ds.isel(series=0)
    units, titles = one.units.item(), {"seasonal": one.y_title.item(),
                                       "annual": one.annual_y_title.item()}
    one = one.drop_vars(["units", "y_title", "annual_y_title"])
    for name in ("seasonal", "annual", "samples"):
        if name in one:
            one[name].attrs.update(units=units, y_title=titles.get(name, titles["seasonal"]))
    one.attrs["series"] = model.series_names[index]
    return one
