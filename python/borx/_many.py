"""The profiles of many models in one Dataset, a model per task: on a thread
pool in this process (the loads release the GIL), or on any dask cluster
through its distributed Client."""

import concurrent.futures
import os
import warnings

import numpy as np

from . import _borx, _labelled

# Memory the pool may hold beyond twice the largest model's samples (#55).
POOL_MARGIN = 100 << 20


def _failed(error):
    """The outcome of a model that failed: no series, its message."""
    return ([], None, None, str(error) or type(error).__name__, [])


def model_profiles(path, cache):
    """One model's series names (the first series of each name) and their
    profile arrays, and the names that repeat; or the message of why it
    failed (with None for the arrays). What a task runs: its result travels
    back from a worker process."""
    from ._borx import load

    try:
        model = load(path, cache=cache, threads=1)
        names = model.series_names
        kept, repeated = _labelled.first_of_each(names)
        return ([names[i] for i in kept], *_labelled.profile_arrays(model, kept), "", repeated)
    except Exception as e:  # noqa: BLE001 - any failure is the model's, kept in its place
        return _failed(e)


def _outcome(future):
    """A task's result, or its own failure: a task the cluster could not
    run (its workers died under it: KilledWorker) fails its model alone."""
    try:
        return future.result()
    except Exception as e:  # noqa: BLE001 - kept in the model's place
        return _failed(e)


def load_bytes(path, cache):
    """About the memory a load of the model costs the pool, from its files:
    3.5 times its text, 6 times its cache (measured: the load holds about 3
    and 5 times them, its samples about 4/7 of that; the rest is its share
    of the results and of the pool's own), from its cache when it has one
    and cache is true; 0 for a file that is not there (its load fails)."""
    if cache:
        stem, _ = os.path.splitext(path)
        try:
            return 6 * os.stat(stem + (b".bin" if isinstance(stem, bytes) else ".bin")).st_size
        except OSError:
            pass
    try:
        return 7 * os.stat(path).st_size // 2
    except OSError:
        return 0


def pool_width(cores, models, largest):
    """The loads at once: one a core (measured on 2, 8 and 15 cores: more
    threads than cores only slow it), no more than the models, and few
    enough that the loads in memory at once, largest bytes each, stay
    within twice the largest model's samples and POOL_MARGIN."""
    by_memory = 1 + POOL_MARGIN // largest if largest > 0 else models
    return max(1, min(cores, models, by_memory))


def _width(paths, cache):
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    largest = max((load_bytes(p, cache) for p in paths), default=0)
    return pool_width(cores or 1, len(paths), largest)


def _gather(paths, cache, client):
    if client is not None:
        futures = client.map(model_profiles, paths, cache=cache, pure=False)
        return [_outcome(future) for future in futures]
    # The sample blocks of each model done serve the next loads (#55).
    with _borx._SpareBlocks(), \
            concurrent.futures.ThreadPoolExecutor(max_workers=_width(paths, cache)) as pool:
        return list(pool.map(model_profiles, paths, [cache] * len(paths)))


def _repeat(labels):
    return len(set(labels)) < len(labels)


def model_labels(paths):
    """The models' labels, by one rule for all: their file stems; if any
    repeat, their folders' names; if those repeat too, their paths below
    the models' common folder."""
    paths = [os.path.abspath(os.fsdecode(p)) for p in paths]
    labels = [os.path.splitext(os.path.basename(p))[0] for p in paths]
    if _repeat(labels):
        labels = [os.path.basename(os.path.dirname(p)) for p in paths]
    if _repeat(labels):
        try:
            common = os.path.commonpath(paths)
        except ValueError:  # no common folder (Windows' drives): the paths whole
            return paths
        if len(set(paths)) == 1:
            common = os.path.dirname(common)
        labels = [os.path.relpath(p, common) for p in paths]
    return labels


def _failure_text(path, error):
    """The warning of a model that failed: its file once."""
    return error if os.fsdecode(path) in error else f"{os.fsdecode(path)}: {error}"


def profiles_many(paths, *, client=None, cache=True):
    """profiles_many(paths, *, client=None, cache=True) -> xarray.Dataset

    The profiles of every model of paths in one Dataset with a model
    dimension: seasonal(model, series, season, hour, statistic) and
    annual(model, series, day, statistic), as Model.to_xarray() has them,
    over the union of the models' series names in first-seen order; a series
    a model does not have is NaN. The model coordinate labels the models by
    one rule for all: their file stems ('site001' for site001.txt); if any
    stems repeat, their folders' names ('Seattle' for Seattle/model.txt); if
    those repeat too, their paths below the models' common folder. The
    coordinate path beside it holds each path as given. The variables and
    coordinates have the long names, units and axis titles of
    Model.to_xarray(). A model that fails keeps its place with
    NaN values, its message in error(model) (empty for the others), and a
    RuntimeWarning names it; a task the cluster could not run (its workers
    died under it, say of their memory limit) fails its model alone. A
    series name that repeats in a model keeps its first series, as
    samples(name) and Model.to_xarray() do (a RuntimeWarning names it; the
    report's files, one pair a name, show the last). Each model is loaded
    with threads=1, on a thread pool here, or, given a dask.distributed
    Client, as one task per model on its cluster. paths is a list (any
    iterable) of paths: a single path (a str, bytes or path-like) is a
    TypeError, not a list of its characters.

        >>> import warnings
        >>> with warnings.catch_warnings():
        ...     warnings.simplefilter("ignore", RuntimeWarning)
        ...     ds = borx.profiles_many([path, path + ".missing"], cache=False)
        >>> dict(ds.seasonal.sizes)
        {'model': 2, 'series': 3, 'season': 4, 'hour': 24, 'statistic': 3}
        >>> [bool(e) for e in ds.error.values]
        [False, True]
        >>> list(ds.model.values)
        ['seattle', 'seattle.txt']
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError(f"profiles_many() takes a list of paths, not the one path {paths!r}: "
                        f"give [{paths!r}]")
    xr = _labelled.require("xarray", "profiles_many()", "xarray")
    paths = [os.fspath(p) for p in paths]
    results = _gather(paths, cache, client)
    series = {}
    for names, *_ in results:
        for name in names:
            series.setdefault(name, len(series))
    shape = (len(paths), len(series))
    seasonal = np.full(shape + (len(_labelled.SEASONS), _labelled.HOURS,
                                len(_labelled.STATISTICS)), np.nan)
    annual = np.full(shape + (_labelled.DAYS, len(_labelled.STATISTICS)), np.nan)
    errors = []
    for k, (names, model_seasonal, model_annual, error, repeated) in enumerate(results):
        errors.append(error)
        if error:
            warnings.warn(_failure_text(paths[k], error), RuntimeWarning, stacklevel=2)
            continue
        _labelled.warn_repeated(paths[k], repeated, stacklevel=2)
        for i, name in enumerate(names):
            seasonal[k, series[name]] = model_seasonal[i]
            annual[k, series[name]] = model_annual[i]
    return _labelled.label(xr.Dataset(
        {"seasonal": (("model", "series", "season", "hour", "statistic"), seasonal),
         "annual": (("model", "series", "day", "statistic"), annual),
         "error": (("model",), np.array(errors, dtype=object))},
        coords={"model": model_labels(paths),
                "path": ("model", [os.fsdecode(p) for p in paths]),
                "series": list(series), **_labelled.series_coordinates(list(series)),
                **_labelled.profile_coordinates()}))
