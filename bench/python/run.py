#!/usr/bin/python3
"""Benchmark of the Python module borx (medians of wall-clock times).

    /usr/bin/python3 bench/python/run.py [--build DIR] [--reps N]

Expects the release build (cmake --preset release && cmake --build --preset
release): the module in DIR/python, bench/model_bench and borx-genmodel in
DIR/bench. Measures, on the benchmark models of 8760 steps and 30 samples:

  load     borx.load of the 10-series model from its cache, against the same
           load in-process in C++ (model_bench's CacheLoad/10, same file);
           goal: within 1.3 x
  samples  one Model.samples() call, by index and by name; goal: < 1 us
  numpy    the obvious numpy route (numpy.loadtxt of each series block, as
           bench/peer/peer_report.py reads a model) against borx.load of the
           same plain-numeral text, and of its cache. That route cannot read
           expressions, so its model is written with plain numerals only.
"""

import argparse
import importlib
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

REPO = pathlib.Path(__file__).resolve().parents[2]
GOAL_LOAD_RATIO = 1.3
GOAL_SAMPLES_US = 1.0


def median_time(fn, reps, before=None):
    times = []
    for _ in range(reps):
        if before:
            before()
        start = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - start)
        del result
    return statistics.median(times)


def cpp_cache_load_ms(build, reps, work):
    """model_bench's in-process cache load of its 10-series model, and that model's path.

    The models go into work (TMPDIR), which no other run shares."""
    out_json = work / "model_bench.json"
    # A first run writes the models and their caches (and lets the page
    # cache settle); the second one is measured.
    for _ in range(2):
        subprocess.run([str(build / "bench" / "model_bench"), "--benchmark_filter=^CacheLoad/10/0/",
                        f"--benchmark_repetitions={reps}", "--benchmark_out_format=json",
                        f"--benchmark_out={out_json}"], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, TMPDIR=str(work)))
    runs = json.loads(out_json.read_text())["benchmarks"]
    (median,) = [r for r in runs if r.get("aggregate_name") == "median"]
    scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[median["time_unit"]]
    return median["real_time"] * scale, work / "borx-bench-models" / "modelo_10.txt"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=pathlib.Path, default=REPO / "build" / "release")
    parser.add_argument("--reps", type=int, default=15)
    args = parser.parse_args()
    sys.path.insert(0, str(args.build / "python"))
    import borx

    with tempfile.TemporaryDirectory(prefix="borx-python-bench-") as work:
        work = pathlib.Path(work)
        # load: the same file as model_bench's, from its cache.
        cpp_ms, model = cpp_cache_load_ms(args.build, args.reps, work)
        borx.load(model)  # writes the cache the C++ summary removed
        assert borx.load(model).source == "cache"
        py_ms = 1e3 * median_time(lambda: borx.load(model), args.reps)
        ratio = py_ms / cpp_ms
        print(f"load, 10 series from the cache: borx.load {py_ms:.2f} ms, C++ in-process "
              f"{cpp_ms:.2f} ms: {ratio:.2f} x (goal <= {GOAL_LOAD_RATIO} x)")

        # samples(): a view, whatever the series' size.
        m = borx.load(model)
        name = m.series_names[5]
        calls = 1_000_000
        by_index = min(timeit.repeat(lambda: m.samples(5), number=calls, repeat=5)) / calls
        by_name = min(timeit.repeat(lambda: m.samples(name), number=calls, repeat=5)) / calls
        print(f"samples(): {by_index * 1e9:.0f} ns by index, {by_name * 1e9:.0f} ns by name "
              f"(goal < {GOAL_SAMPLES_US * 1e3:.0f} ns)")

        # The numpy route on a plain-numeral model.
        plain = work / "plain_10.txt"
        subprocess.run([str(args.build / "bench" / "borx-genmodel"), str(plain), "--series",
                        "10", "--plain"], check=True, stdout=subprocess.DEVNULL)
        sys.path.insert(0, str(REPO / "bench" / "peer"))
        peer = importlib.import_module("peer_report")
        reps = max(3, args.reps // 3)
        numpy_s = median_time(lambda: [v for _, v in peer.read_model(str(plain))], reps)
        text_s = median_time(lambda: borx.load(plain, cache=False), reps)
        borx.load(plain)
        assert borx.load(plain).source == "cache"
        cache_s = median_time(lambda: borx.load(plain), reps)
        print(f"numpy.loadtxt route, 10 series: {numpy_s * 1e3:.0f} ms; borx.load text "
              f"{text_s * 1e3:.0f} ms ({numpy_s / text_s:.1f} x faster), cache "
              f"{cache_s * 1e3:.1f} ms ({numpy_s / cache_s:.0f} x faster)")

        ok = ratio <= GOAL_LOAD_RATIO and by_index * 1e6 < GOAL_SAMPLES_US
        print("goals met" if ok else "goals NOT met")
        return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
