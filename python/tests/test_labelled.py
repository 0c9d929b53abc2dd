"""Labelled results: the profiles as pandas DataFrames and the model as an
xarray Dataset (its samples a dask array over the model's storage), the
model as a sequence of its series, and many models in one Dataset, on a
thread pool and on a real dask cluster of worker processes."""

import os
import sys
import warnings

import numpy as np
import pytest

import borx
from conftest import write_model

pd = pytest.importorskip("pandas")
xr = pytest.importorskip("xarray")

SEASONS = ["verano", "otoño", "invierno", "primavera"]
STATISTICS = ["VE", "PE_20%", "PE_80%"]


@pytest.fixture(scope="module")
def example(example_path):
    return borx.load(example_path)


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


def test_a_model_is_a_sequence_of_its_series(example):
    assert len(example) == 3
    assert list(example) == example.series_names
    assert "TMP_Seattle" in example and "TMP_Bilbao" not in example
    assert np.shares_memory(example["TMP_Seattle"], example.samples(1))
    with pytest.raises(KeyError):
        example["TMP_Bilbao"]


def test_profiles_frame_labels_the_profiles_numbers(example):
    frames = example.profiles_frame("KTM_Seattle")
    p = example.profiles("KTM_Seattle")
    seasonal, annual = frames["seasonal"], frames["annual"]
    assert seasonal.index.names == ["season", "hour"]
    assert list(seasonal.index) == [(s, h) for s in SEASONS for h in range(24)]
    assert list(annual.index) == list(range(1, 366)) and annual.index.name == "day"
    assert list(seasonal.columns) == list(annual.columns) == STATISTICS
    assert same_bits(seasonal, p["seasonal"]) and same_bits(annual, p["annual"])


def test_to_xarray_holds_the_profiles_and_a_lazy_view_of_the_samples(example, tmp_path):
    da = pytest.importorskip("dask.array")
    ds = example.to_xarray()
    assert dict(ds.seasonal.sizes) == {"series": 3, "season": 4, "hour": 24, "statistic": 3}
    assert dict(ds.annual.sizes) == {"series": 3, "day": 365, "statistic": 3}
    assert list(ds.series.values) == example.series_names
    assert list(ds.season.values) == SEASONS and list(ds.statistic.values) == STATISTICS
    assert (ds.attrs["path"], ds.attrs["source"], ds.attrs["format_version"]) == (
        str(example.path), example.source, example.format_version)
    for i, name in enumerate(example.series_names):
        p = example.profiles(i)
        assert same_bits(ds.seasonal.sel(series=name).values.reshape(96, 3), p["seasonal"])
        assert same_bits(ds.annual.sel(series=name), p["annual"])
    assert isinstance(ds.samples.data, da.Array)
    assert same_bits(ds.samples.isel(series=2).values, example.samples(2))
    out = tmp_path / "model.nc"
    ds.to_netcdf(out)
    with xr.open_dataset(out) as back:
        assert same_bits(back.samples, ds.samples) and same_bits(back.seasonal, ds.seasonal)
        assert list(back.season.values) == SEASONS


def test_without_dask_the_samples_are_left_out_and_without_pandas_it_says_so(example,
                                                                          monkeypatch):
    monkeypatch.setitem(sys.modules, "dask", None)
    monkeypatch.setitem(sys.modules, "dask.array", None)
    ds = example.to_xarray()
    assert "samples" not in ds and "dask" in ds.attrs["samples"]
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match="profiles_frame.. needs pandas") as info:
        example.profiles_frame(0)
    assert info.value.name == "pandas"


@pytest.fixture(scope="module")
def sites(tmp_path_factory, example_path):
    """Two sites that share two series names, and one that fails."""
    d = tmp_path_factory.mktemp("sites")
    text = example_path.read_bytes()
    first = write_model(d / "seattle.txt", text)
    second = write_model(d / "bilbao.txt", text.replace(b"TMP_Seattle", b"TMP_Bilbao"))
    broken = write_model(d / "broken.txt", text.replace(b"NSeries", b"NSeries x", 1))
    return [first, second, broken]


def check_many(ds, sites):
    first, second = (borx.load(p, cache=False) for p in sites[:2])
    assert list(ds.model.values) == ["seattle", "bilbao", "broken"]
    assert list(ds.path.values) == [str(p) for p in sites]
    assert list(ds.series.values) == ["KTM_Seattle", "TMP_Seattle", "VIENTO_Seattle", "TMP_Bilbao"]
    for k, model in enumerate((first, second)):
        for name in ds.series.values:
            cell = ds.sel(model=sites[k].stem, series=name)
            if name in model:
                p = model.profiles(name)
                assert same_bits(cell.seasonal.values.reshape(96, 3), p["seasonal"])
                assert same_bits(cell.annual, p["annual"])
            else:
                assert np.isnan(cell.seasonal).all() and np.isnan(cell.annual).all()
    assert list(ds.error.values[:2]) == ["", ""]
    assert ds.error.values[2].startswith(f"{sites[2]}:") and "invalid integer" in ds.error.values[2]
    assert np.isnan(ds.seasonal.isel(model=2)).all()


def test_profiles_many_on_a_thread_pool(sites):
    with pytest.warns(RuntimeWarning, match="broken.txt") as caught:
        ds = borx.profiles_many(sites, cache=False)
    assert len(caught) == 1
    check_many(ds, sites)


def test_profiles_many_on_a_cluster_of_worker_processes(sites):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", protocol="tcp", dashboard_address=None,
                                  silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        with distributed.get_task_stream(client) as stream:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", RuntimeWarning)
                ds = borx.profiles_many(sites, client=client, cache=False)
        workers = {info["worker"] for info in stream.data}
        pids = client.run(os.getpid)
        assert workers and workers <= set(pids)
        assert os.getpid() not in {pids[w] for w in workers}
    check_many(ds, sites)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        here = borx.profiles_many(sites, cache=False)
    assert ds.identical(here)


def year_text(names, samples=4, offset=0):
    """A model of series of 8760 steps, each step's samples offset + 1 ..
    offset + samples of its series (the k-th series adds 10 k)."""
    lines = ["libre", f"NSeries {len(names)}", "NPasos 8760", f"NMuestras {samples}", "NOtro 0"]
    blocks = []
    for k, name in enumerate(names):
        values = " ".join(str(offset + 10 * k + v) for v in range(1, samples + 1))
        blocks.append(f"serie {name}\nign\n" + f"p x {values}\n" * 8760)
    tail = ["ign", "ign", "NCOLSB 1", "ign", "NCOLSA 1", "ign", "ign"]
    tail += [f"f {k + 1} x 1 | 0.5" for k in range(len(names))] + ["ign"]
    return "\n".join(lines) + "\n" + "".join(blocks) + "\n".join(tail) + "\n"


def test_profiles_many_keeps_the_results_of_a_cluster_whose_worker_dies(tmp_path):
    # A model beyond a worker's memory limit (#50): the nanny kills the
    # worker under it, and the task is lost (KilledWorker); the other
    # models keep their results.
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        # A sanitizer's shadow memory alone passes a small limit: no worker
        # would run a task.
        pytest.skip("a worker's memory limit means nothing under the sanitizers")
    distributed = pytest.importorskip("distributed")
    import dask

    small = [write_model(tmp_path / f"s{i}.txt", year_text([f"TMP_{i}"])) for i in range(3)]
    big = write_model(tmp_path / "big.txt", year_text([f"TMP_b{k}" for k in range(100)], 30))
    paths = [small[0], big, small[1], small[2]]
    with dask.config.set({"distributed.worker.memory.monitor-interval": "10ms"}), \
            distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                     memory_limit="200MB", host="127.0.0.1", protocol="tcp",
                                     dashboard_address=None, silence_logs=60) as cluster, \
            distributed.Client(cluster) as client:
        with pytest.warns(RuntimeWarning) as caught:
            ds = borx.profiles_many(paths, client=client, cache=False)
    assert [str(w.message).startswith(f"{big}: ") for w in caught] == [True]
    assert "KilledWorker" in str(caught[0].message) or "died" in str(caught[0].message)
    assert [bool(e) for e in ds.error.values] == [False, True, False, False]
    assert np.isnan(ds.seasonal.isel(model=1)).all()
    for k in (0, 2, 3):
        name = f"TMP_{(k + 1) // 2 if k else 0}"
        p = borx.load(paths[k], cache=False).profiles(0)
        assert same_bits(ds.sel(model=paths[k].stem, series=name).annual, p["annual"])


@pytest.mark.parametrize("one", ["a.txt", b"a.txt", "PATH"])
def test_profiles_many_of_one_path_is_a_type_error(tmp_path, one):
    # Not a list of its characters (#50).
    if one == "PATH":
        one = tmp_path / "a.txt"
    with pytest.raises(TypeError, match="takes a list of paths"):
        borx.profiles_many(one, cache=False)


def test_a_repeated_series_name_keeps_its_first_series_everywhere(tmp_path):
    # As samples(name) does; one warning a model (#50: to_xarray kept both).
    path = write_model(tmp_path / "m.txt", year_text(["KTM_a", "TMP_b", "KTM_a", "TMP_b", "V_c"]))
    model = borx.load(path, cache=False)
    with pytest.warns(RuntimeWarning, match="KTM_a, TMP_b repeat") as caught:
        ds = model.to_xarray()
    assert len(caught) == 1
    assert list(ds.series.values) == ["KTM_a", "TMP_b", "V_c"]
    with pytest.warns(RuntimeWarning, match="KTM_a, TMP_b repeat") as caught:
        many = borx.profiles_many([path], cache=False)
    assert len(caught) == 1
    for name, index in (("KTM_a", 0), ("TMP_b", 1), ("V_c", 4)):
        p = model.profiles(index)
        assert same_bits(ds.annual.sel(series=name), p["annual"])
        assert same_bits(many.annual.sel(model="m", series=name), p["annual"])
        if "samples" in ds:
            assert same_bits(ds.samples.sel(series=name).values, model.samples(name))


@pytest.mark.parametrize("cores, models, largest, width", [
    (15, 200, 5 << 20, 15),        # small models: a load a core
    (2, 200, 5 << 20, 2),
    (15, 3, 5 << 20, 3),           # no more loads than models
    (15, 200, 10 << 20, 11),       # the example's: as many as the margin holds
    (15, 200, 60 << 20, 2),
    (15, 200, 2300 << 20, 1),      # a big model: one at a time
    (15, 200, 0, 15),              # nothing known of their size
    (1, 1, 1 << 40, 1),
])
def test_the_pools_width_comes_from_the_cores_the_models_and_their_size(cores, models, largest,
                                                                        width):
    from borx._many import pool_width
    assert pool_width(cores, models, largest) == width


def test_the_pools_width_reads_the_models_sizes_from_their_files(tmp_path):
    from borx._many import POOL_MARGIN, _width
    big = tmp_path / "big.txt"
    big.write_bytes(b"x" * (POOL_MARGIN // 14))  # a load costs 3.5 times it
    cache = tmp_path / "big.bin"
    cache.write_bytes(b"x" * (POOL_MARGIN // 12))  # and 6 times its cache, when used
    paths = [str(big), str(tmp_path / "missing.txt")] * 8
    assert _width(paths, cache=False) == min(len(os.sched_getaffinity(0)), 5)
    assert _width(paths, cache=True) == min(len(os.sched_getaffinity(0)), 3)


# ---- What a plot and a netCDF file need to know (#56)

LONG_NAMES = {"seasonal": "seasonal daily profile", "annual": "annual cycle"}
# Each kind of series: its CF unit and the report's axis titles of its
# seasonal and annual charts.
KINDS = {"KTM_Seattle": ("1", "índice de claridad [p.u.]",
                         "Máximo diario del índice de claridad [p.u.]"),
         "TMP_Seattle": ("degC", "Temperatura [°C]", "Temperatura [°C]"),
         "VIENTO_Seattle": ("m s-1", "[m/s]", "[m/s]")}


def check_attributes(ds):
    for name, variable in ds.variables.items():
        assert variable.attrs.get("long_name"), name
    for name, long_name in LONG_NAMES.items():
        assert ds[name].attrs["long_name"] == long_name
    meaning = ds.statistic.attrs["description"]
    for words in ("VE: the expected value (the mean)", "PE_20%: the value exceeded with "
                  "probability 0.2 (the 0.8 quantile)", "PE_80%: the value exceeded with "
                  "probability 0.8 (the 0.2 quantile)"):
        assert words in meaning
    for name, (units, seasonal_title, annual_title) in KINDS.items():
        cell = ds.sel(series=name)
        assert (cell.units.item(), cell.y_title.item(), cell.annual_y_title.item()) == (
            units, seasonal_title, annual_title)


@pytest.mark.parametrize("cache", [False, True])
def test_the_dataset_names_its_variables_units_and_what_its_source_means(example_path, tmp_path,
                                                                         cache):
    path = write_model(tmp_path / "seattle.txt", example_path.read_bytes())
    if cache:
        borx.load(path)  # writes the cache, which then serves
        from conftest import set_times
        set_times(path, path.with_suffix(".bin"))
    model = borx.load(path, cache=cache)
    assert model.source == ("cache" if cache else "text")
    ds = model.to_xarray()
    check_attributes(ds)
    assert ("1/65,000 of the step's range" in ds.attrs["source_meaning"]) == cache
    pytest.importorskip("netCDF4")
    out = tmp_path / "model.nc"
    ds.to_netcdf(out)
    with xr.open_dataset(out) as back:
        check_attributes(back)
        assert back.attrs == ds.attrs


@pytest.mark.parametrize("series, name", [("TMP_Seattle", "TMP_Seattle"), (0, "KTM_Seattle"),
                                          (-1, "VIENTO_Seattle")])
def test_to_xarray_of_one_series_gives_its_unit_to_its_variables(example, series, name):
    ds = example.to_xarray(series=series)
    units, seasonal_title, annual_title = KINDS[name]
    assert "series" not in ds.dims and ds.series.item() == name
    for variable, title in (("seasonal", seasonal_title), ("annual", annual_title)):
        assert ds[variable].attrs == {"long_name": LONG_NAMES[variable], "units": units,
                                      "y_title": title}
    p = example.profiles(name)
    assert same_bits(ds.seasonal.values.reshape(96, 3), p["seasonal"])
    assert same_bits(ds.annual, p["annual"])


def test_to_xarray_of_a_series_there_is_not_names_the_series_there_are(example):
    with pytest.raises(KeyError, match="'KTM'; the series are 'KTM_Seattle', 'TMP_Seattle', "
                                       "'VIENTO_Seattle'"):
        example.to_xarray(series="KTM")
    with pytest.raises(IndexError):
        example.to_xarray(series=3)


def test_a_key_error_names_the_first_few_series(tmp_path):
    model = borx.load(write_model(tmp_path / "m.txt", year_text([f"TMP_{k}" for k in range(7)])),
                      cache=False)
    with pytest.raises(KeyError) as info:
        model.profiles("KTM")
    assert info.value.args[0] == ("no series named 'KTM'; the series are 'TMP_0', 'TMP_1', "
                                  "'TMP_2', 'TMP_3', 'TMP_4', ... (7 in all)")


def test_the_seasons_keep_the_reports_order(example):
    seasonal = example.profiles_frame("TMP_Seattle")["seasonal"]
    assert list(seasonal["VE"].unstack("season").columns) == SEASONS
    assert list(seasonal.groupby(level="season", observed=True).mean().index) == SEASONS
    assert list(seasonal.sort_index().index) == list(seasonal.index)
    assert list(example.to_xarray().season.values) == SEASONS


@pytest.mark.parametrize("paths, labels", [
    (["a/seattle.txt", "b/bilbao.txt"], ["seattle", "bilbao"]),
    (["Seattle/model.txt", "Bilbao/model.txt", "Oslo/model.txt"], ["Seattle", "Bilbao", "Oslo"]),
    # One repeat is enough to name every model by its folder.
    (["x/model.txt", "y/model.txt", "z/other.txt"], ["x", "y", "z"]),
    # Folders that repeat too: every model by its path below the common folder.
    (["x/model.txt", "y/model.txt", "y/other.txt"],
     [os.path.join("x", "model.txt"), os.path.join("y", "model.txt"),
      os.path.join("y", "other.txt")]),
    (["2026/Seattle/model.txt", "2027/Seattle/model.txt"],
     [os.path.join("2026", "Seattle", "model.txt"), os.path.join("2027", "Seattle", "model.txt")]),
    ([b"x/model.txt", "y/model.txt"], ["x", "y"]),
    # The same model twice: its file name, below its folder.
    (["same/m.txt", "same/m.txt"], ["m.txt", "m.txt"]),
    ([], []),
])
def test_the_models_are_labelled_by_one_rule(tmp_path, monkeypatch, paths, labels):
    from borx._many import model_labels

    monkeypatch.chdir(tmp_path)
    assert model_labels(paths) == labels


def test_profiles_many_labels_a_study_by_its_sites(tmp_path, example_path):
    text = example_path.read_bytes()
    sites = ["Seattle", "Bilbao", "Oslo"]
    paths = []
    for site in sites:
        (tmp_path / site).mkdir()
        paths.append(write_model(tmp_path / site / "model.txt", text))
    broken = tmp_path / "Oslo" / "model.txt"
    broken.write_bytes(text.replace(b"NSeries", b"NSeries x", 1))
    with pytest.warns(RuntimeWarning) as caught:
        ds = borx.profiles_many(paths, cache=False)
    assert list(ds.model.values) == sites
    assert list(ds.path.values) == [str(p) for p in paths]
    check_attributes(ds.isel(model=0))
    assert ds.model.attrs["long_name"] and ds.path.attrs["long_name"]
    [warning] = caught
    assert str(warning.message).count(str(broken)) == 1
    assert str(warning.message) == ds.error.sel(model="Oslo").item()
    p = borx.load(paths[1], cache=False).profiles("TMP_Seattle")
    assert same_bits(ds.annual.sel(model="Bilbao", series="TMP_Seattle"), p["annual"])
