#!/usr/bin/env python3
"""Many-model benchmark: one `borx-explorer report --per-model` over copies of the example.

    bench/batch/run.py [--build DIR] [--models 40] [--reps N] [--cores LIST] [--linear]
                       [--workdir DIR] [--keep]

Builds nothing: it expects the release build (build/release, or --build DIR).
It copies examples/seattle.txt N times (copies, not links: a file given twice
is reported once) into a temporary folder and, alternating within each
repetition, times

    one    report -q -o DIR site01.txt                 (a single model)
    many   report -q --per-model -o DIR site*.txt      (all N in one run)

both from the text (every cache deleted first) and from the caches, for each
core count of --cores (taskset; default: 2 and all the cores). It prints the
median wall and CPU time (user + system, wait4) of each, the ratio of the
many-model run to one model, its wall over its own CPU time, and its peak
resident memory over one model's, with the goals of issue #33 beside them.
--linear also times 400 models against 40 (about 1.4 GB of text and 1 GB of
JPEG written under the temporary folder and removed).

Exit status: 0 when every command ran, 1 when one failed, 2 on bad usage.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import threading
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
EXAMPLE = REPO / "examples" / "seattle.txt"


class Failure(Exception):
    pass


def run(cmd):
    """Wall seconds, CPU seconds and peak resident KiB of one command."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # Read while it runs: a run's warnings can outgrow the pipe, which would
    # stop the report until someone reads them (#53).
    chunks = []
    reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: proc.stderr.read(65536), b"")))
    reader.start()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    reader.join()
    err = b"".join(chunks).decode(errors="replace")
    proc.stderr.close()
    if status != 0:
        raise Failure(f"{' '.join(map(str, cmd))} failed:\n{err}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def models(folder, count):
    """count copies of the example, site001.txt ..."""
    folder.mkdir(parents=True, exist_ok=True)
    width = max(2, len(str(count)))
    paths = []
    for i in range(1, count + 1):
        path = folder / f"site{i:0{width}d}.txt"
        shutil.copyfile(EXAMPLE, path)
        paths.append(path)
    return paths


def drop_caches(paths):
    for p in paths:
        p.with_suffix(".bin").unlink(missing_ok=True)


class Bench:
    def __init__(self, exe, work, reps):
        self.exe, self.work, self.reps = exe, work, reps

    def command(self, paths, cores, out):
        cmd = [str(self.exe), "report", "-q", "-o", str(out)]
        if len(paths) > 1:
            cmd.append("--per-model")
        cmd += [str(p) for p in paths]
        return (["taskset", "-c", cores] if cores else []) + cmd

    def once(self, paths, cores, source):
        out = self.work / "out"
        shutil.rmtree(out, ignore_errors=True)
        if source == "text":
            drop_caches(paths)
        else:
            run(self.command(paths, cores, out))  # leaves the caches
        return run(self.command(paths, cores, out))

    def medians(self, runs, cores, source):
        """Median wall, CPU and peak memory of each set of models, alternating."""
        times = {name: [] for name in runs}
        for _ in range(self.reps):
            for name, paths in runs.items():
                times[name].append(self.once(paths, cores, source))
        return {
            name: tuple(statistics.median(t[k] for t in ts) for k in range(3))
            for name, ts in times.items()
        }


def cpu_list(count):
    cores = sorted(os.sched_getaffinity(0))
    return ",".join(str(c) for c in cores[:count])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=str(REPO / "build" / "release"))
    ap.add_argument("--models", type=int, default=40)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--cores", default=None, help="comma-separated core counts (default: 2,all)")
    ap.add_argument("--linear", action="store_true", help="also 400 models against 40")
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    if args.models < 2 or args.reps < 1:
        ap.error("--models needs 2 or more and --reps 1 or more")
    exe = Path(args.build) / "app" / "borx-explorer"
    if not exe.exists():
        print(f"batch: no {exe}: cmake --preset release && cmake --build --preset release",
              file=sys.stderr)
        return 1
    available = len(os.sched_getaffinity(0))
    counts = [int(c) for c in args.cores.split(",")] if args.cores else sorted({2, available})
    work = Path(tempfile.mkdtemp(prefix="borx-batch-", dir=args.workdir))
    try:
        paths = models(work / "models", args.models)
        bench = Bench(exe, work, args.reps)
        print(f"{args.models} copies of the example, medians of {args.reps}")
        for count in counts:
            cores = cpu_list(count) if count < available else None
            for source in ("text", "cache"):
                m = bench.medians({"one": paths[:1], "many": paths}, cores, source)
                (w1, c1, r1), (wn, cn, rn) = m["one"], m["many"]
                print(f"{count:2d} cores, from the {source:5s}: one {w1 * 1e3:6.0f} ms wall"
                      f" {c1 * 1e3:6.0f} ms CPU; {args.models} models {wn * 1e3:6.0f} ms wall"
                      f" {cn * 1e3:6.0f} ms CPU = {wn / w1:4.1f} x one"
                      f" (goal on 8+ cores: {6 if source == 'cache' else 10} x);"
                      f" wall/CPU {wn / cn:4.2f} (goal on 2 cores: 0.6);"
                      f" peak {rn / 1024:.0f} MiB = {rn / r1:.2f} x one (goal 2 x)", flush=True)
        if args.linear:
            many = models(work / "models400", 400)
            drop_caches(many)
            m = bench.medians({"40": many[:40], "400": many}, None, "cache")
            print(f"400 models from the cache: {m['400'][0]:.2f} s, 40: {m['40'][0]:.2f} s ="
                  f" {m['400'][0] / m['40'][0]:.1f} x (goal at most 11 x)")
    except Failure as e:
        print(f"batch: {e}", file=sys.stderr)
        return 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
