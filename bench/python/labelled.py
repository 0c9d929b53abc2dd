#!/usr/bin/python3
"""Benchmark of the borx package's labelled results and its runs over many
models (medians of wall-clock times).

    /usr/bin/python3 bench/python/labelled.py [--build DIR] [--reps N] [--copies N]

Expects the release build (the module in DIR/python, borx-genmodel in
DIR/bench) and Debian's pandas, xarray, dask and distributed. Measures:

  frames   profiles_frame() of each series of the 10-series benchmark model
           (8760 steps, 30 samples) against profiles() of the same series;
           goal: under 10 % above it
  xarray   to_xarray() of that model against profiles() of all its series;
           goal: under 25 % above it, and under 1 MiB of peak memory
           (tracemalloc) beyond the profiles' own
  many     profiles_many() over COPIES copies of the example model on a thread
           pool and on a LocalCluster of 4 worker processes, against a Python
           loop of borx.load(p).profiles(s), from the caches (an untimed first
           run writes them) and once from the texts; goal: the thread pool at
           least 4 x faster than the loop on 8 or more cores, both ways, and
           the pool's peak memory (in a process of its own) within twice the
           largest model's samples and 100 MiB (#55)
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import tracemalloc
import warnings

REPO = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from run import median_time  # noqa: E402 - the timing of the module's other benchmark


# Run in a process of its own: the peak resident memory of profiles_many
# over the paths beyond that of a process that has loaded one of them. The
# peak is the process's own (VmHWM): getrusage's would be its parent's, a
# child inherits it.
POOL_PEAK = """
import sys, warnings
import borx, xarray
def peak():
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
warnings.simplefilter("ignore")
paths, cache = sys.argv[1:-1], sys.argv[-1] == "cache"
m = borx.load(paths[0], cache=False)
m.to_xarray()
samples = sum(m.samples(i).nbytes for i in range(len(m)))
del m
start = peak()
borx.profiles_many(paths, cache=cache)
print(peak() - start, samples)
"""


def pool_peak(paths, cache):
    """profiles_many's peak memory and the goal's budget, in MiB."""
    out = subprocess.run([sys.executable, "-c", POOL_PEAK, *map(str, paths),
                          "cache" if cache else "text"], check=True, capture_output=True,
                         text=True, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    kib, samples = map(int, out.stdout.split())
    return kib / 1024, 2 * samples / 2**20 + 100


def paired(base, other, reps):
    """Medians of base and of other, timed in turn, and the median of their
    ratios rep by rep: a machine whose load drifts moves both alike."""
    a, b = [], []
    for _ in range(reps):
        a.append(median_time(base, 1))
        b.append(median_time(other, 1))
    return statistics.median(a), statistics.median(b), statistics.median(
        y / x for x, y in zip(a, b))


def peak_bytes(fn):
    tracemalloc.start()
    try:
        result = fn()
        return tracemalloc.get_traced_memory()[1], result
    finally:
        tracemalloc.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=pathlib.Path, default=REPO / "build" / "release")
    parser.add_argument("--reps", type=int, default=21)
    parser.add_argument("--copies", type=int, default=200)
    args = parser.parse_args()
    sys.path.insert(0, str(args.build / "python"))
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [str(args.build / "python"), os.environ.get("PYTHONPATH", "")])
    import borx
    from borx import _labelled
    from dask.distributed import Client, LocalCluster

    ok = True
    with tempfile.TemporaryDirectory(prefix="borx-labelled-bench-") as work:
        work = pathlib.Path(work)
        model_path = work / "modelo_10.txt"
        subprocess.run([str(args.build / "bench" / "borx-genmodel"), str(model_path), "--series",
                        "10"], check=True, stdout=subprocess.DEVNULL)
        m = borx.load(model_path)
        series = range(len(m))

        plain, frames, ratio = paired(lambda: [m.profiles(s) for s in series],
                                      lambda: [m.profiles_frame(s) for s in series], args.reps)
        over = ratio - 1
        ok &= over < 0.10
        print(f"profiles_frame, 10 series: {frames * 1e3:.1f} ms, profiles() {plain * 1e3:.1f} ms: "
              f"+{100 * over:.1f} % (goal < 10 %)")

        plain, ds_time, ratio = paired(lambda: [m.profiles(s) for s in series], m.to_xarray,
                                       args.reps)
        over = ratio - 1
        ok &= over < 0.25
        base, _ = peak_bytes(lambda: _labelled.profile_arrays(m, range(len(m))))
        peak, ds = peak_bytes(m.to_xarray)
        extra = (peak - base) / 2**20
        ok &= extra < 1
        print(f"to_xarray, 10 series: {ds_time * 1e3:.1f} ms: +{100 * over:.1f} % (goal < 25 %); "
              f"peak memory {extra:.2f} MiB beyond the profiles' (goal < 1 MiB)")
        del ds

        sites = [work / f"site{k:03d}.txt" for k in range(args.copies)]
        for s in sites:
            shutil.copyfile(REPO / "examples" / "seattle.txt", s)

        def loop(cache):
            for p in sites:
                model = borx.load(p, cache=cache)
                for i in range(len(model)):
                    model.profiles(i)

        warnings.simplefilter("ignore", RuntimeWarning)
        with LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                          dashboard_address=None, silence_logs=40) as cluster, \
                Client(cluster) as client:
            borx.profiles_many(sites)  # writes the caches, untimed
            reps = max(3, args.reps // 3)
            for label, cache in (("from the caches", True), ("from the texts", False)):
                t_loop = median_time(lambda: loop(cache), reps)
                t_threads = median_time(lambda: borx.profiles_many(sites, cache=cache), reps)
                t_cluster = median_time(
                    lambda: borx.profiles_many(sites, client=client, cache=cache), reps)
                print(f"profiles_many, {len(sites)} models {label}: loop {t_loop:.2f} s, "
                      f"threads {t_threads:.2f} s ({t_loop / t_threads:.1f} x), LocalCluster of "
                      f"4 processes {t_cluster:.2f} s ({t_loop / t_cluster:.1f} x)")
                if (os.cpu_count() or 1) >= 8:
                    ok &= t_loop / t_threads >= 4
                peak, budget = pool_peak(sites, cache)
                print(f"profiles_many {label}: the pool's peak memory {peak:.1f} MiB "
                      f"(goal <= {budget:.1f} MiB: twice a model's samples and 100 MiB)")
                ok &= peak <= budget
        print(f"cores: {os.cpu_count()}")
    print("goals met" if ok else "goals NOT met")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
