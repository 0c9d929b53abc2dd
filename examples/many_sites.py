#!/usr/bin/python3
"""The profiles of many sites, a model per site, on a dask cluster of worker
processes, into one netCDF file.

    PYTHONPATH=build/release/python /usr/bin/python3 examples/many_sites.py \
        [--sites N] [--workers W] [-o FILE.nc] [MODEL...]

Without MODEL it studies N copies (default 20) of the bundled example as
many sites. borx.profiles_many() submits one task per model to the
cluster's Client; the same call without a client runs on a thread pool
here. The Dataset has a model dimension; a model that fails keeps its
place, NaN, with its message in error(model). Needs Debian's
python3-xarray, python3-distributed and python3-netcdf4.
"""

import argparse
import pathlib
import shutil
import tempfile

from dask.distributed import Client, LocalCluster

import borx

HERE = pathlib.Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("models", nargs="*", type=pathlib.Path)
    parser.add_argument("--sites", type=int, default=20, help="copies of the example (no MODEL)")
    parser.add_argument("--workers", type=int, default=2, help="worker processes")
    parser.add_argument("-o", "--output", type=pathlib.Path, default=pathlib.Path("sites.nc"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="borx-sites-") as work:
        models = args.models
        if not models:
            models = [pathlib.Path(work) / f"site{k:03d}.txt" for k in range(args.sites)]
            for m in models:
                shutil.copyfile(HERE / "seattle.txt", m)
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            ds = borx.profiles_many(models, client=client)
        ds.to_netcdf(args.output)
    failed = int((ds.error != "").sum())
    print(f"{args.output}: {ds.sizes['model']} models ({failed} failed), "
          f"{ds.sizes['series']} series")


if __name__ == "__main__":
    main()
