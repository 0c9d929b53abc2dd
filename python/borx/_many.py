"""The profiles of many models in one Dataset, a model per task: on a thread
pool in this process (the loads release the GIL), or on any dask cluster
through its distributed Client."""

import concurrent.futures
import os
import warnings

import numpy as np

from . import _borx, _labelled

MAX_THREADS = 8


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


def _gather(paths, cache, client):
    if client is not None:
        futures = client.map(model_profiles, paths, cache=cache, pure=False)
        return [_outcome(future) for future in futures]
    # A load is mostly first touches of fresh memory, which contend in the
    # kernel: beyond 8 loads at once it only gets slower.
    workers = min(os.cpu_count() or 1, MAX_THREADS)
    # The sample blocks of each model done serve the next loads (#55).
    with _borx._SpareBlocks(), \
            concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(model_profiles, paths, [cache] * len(paths)))


def profiles_many(paths, *, client=None, cache=True):
    """profiles_many(paths, *, client=None, cache=True) -> xarray.Dataset

    The profiles of every model of paths in one Dataset with a model
    dimension: seasonal(model, series, season, hour, statistic) and
    annual(model, series, day, statistic), as Model.to_xarray() has them,
    over the union of the models' series names in first-seen order; a series
    a model does not have is NaN. A model that fails keeps its place with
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
            warnings.warn(f"{paths[k]}: {error}", RuntimeWarning, stacklevel=2)
            continue
        _labelled.warn_repeated(paths[k], repeated, stacklevel=2)
        for i, name in enumerate(names):
            seasonal[k, series[name]] = model_seasonal[i]
            annual[k, series[name]] = model_annual[i]
    return xr.Dataset(
        {"seasonal": (("model", "series", "season", "hour", "statistic"), seasonal),
         "annual": (("model", "series", "day", "statistic"), annual),
         "error": (("model",), np.array(errors, dtype=object))},
        coords={"model": paths, "series": list(series), **_labelled.profile_coordinates()})
