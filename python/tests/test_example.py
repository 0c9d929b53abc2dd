"""The example scripts run: the plot writes its PNG (matplotlib's Agg
backend), the study of many sites its netCDF file from a dask cluster."""

import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE, module_env


def test_the_example_script_writes_a_png(example_path, tmp_path):
    model = tmp_path / "seattle.txt"
    shutil.copy(example_path, model)
    out = tmp_path / "profile.png"
    env = module_env(MPLBACKEND="Agg")
    r = subprocess.run([sys.executable, SOURCE / "examples" / "plot_profiles.py", model,
                        "--series", "TMP_Seattle", "-o", out],
                       capture_output=True, env=env, cwd=tmp_path)
    assert r.returncode == 0, r.stderr.decode()
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_the_many_sites_example_writes_one_netcdf_file(tmp_path):
    xr = pytest.importorskip("xarray")
    pytest.importorskip("distributed")
    out = tmp_path / "sites.nc"
    r = subprocess.run([sys.executable, SOURCE / "examples" / "many_sites.py", "--sites", "3",
                        "-o", out], capture_output=True, env=module_env(), cwd=tmp_path)
    assert r.returncode == 0, r.stderr.decode()
    with xr.open_dataset(out) as ds:
        assert dict(ds.seasonal.sizes) == {"model": 3, "series": 3, "season": 4, "hour": 24,
                                           "statistic": 3}
        assert list(ds.error.values) == ["", "", ""]
