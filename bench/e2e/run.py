#!/usr/bin/env python3
"""End-to-end benchmark: `borx-explorer report` against the peer script.

    bench/e2e/run.py [--quick] [--build DIR] [--sizes 1,10,30] [--reps N] [--reps-large N]
                     [--jobs N] [--peer-only] [--no-check] [--workdir DIR] [--keep]

Builds nothing: it expects the release build (binaries in build/release, or the
folder given with --build):

    cmake --preset release && cmake --build --preset release

It writes models of 1, 10 and 30 series (8760 steps, 30 samples, plain
numerals) with borx-genmodel into a temporary folder; checks that the report
and the peer (bench/peer/peer_report.py) give the same numbers on the 1- and
10-series models (every CSV value within 1e-12 relative); then, alternating
within each repetition, times

    text   borx-explorer report MODEL -o DIR -q   (the cache MODEL.bin deleted first)
    cache  borx-explorer report MODEL -o DIR -q   (from the cache the text run left)
    peer   peer_report.py MODEL -o DIR

and prints the median times, the ratios peer/text and peer/cache, and the peak
resident memory of every command (the child's ru_maxrss from wait4), with the
goals of issue #11 beside them. On the 10-series model it also times the
three commands pinned to two cores, and prints for #34 the medians of the
CPU time of the whole process (wait4 user + system), of the wall time on two
cores and of the page faults, with their goals. --quick: one repetition, 1 and 10 series.
--peer-only times the peer alone (no explorer needed).

Exit status: 0 when everything ran and the numbers agree; 1 on a missing
binary, a failing command or a mismatch; 2 on bad usage.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
PEER = REPO / "bench" / "peer" / "peer_report.py"
STEPS, SAMPLES = 8760, 30
CHECKED_SIZES = (1, 10)
GOAL_SIZE = 10
GOAL_TEXT, GOAL_CACHE = 10.0, 20.0
GOAL_SCALING = 3.3  # 30-series time over 10-series time
REL_TOL = 1e-12
BUILD_HINT = "build it first: cmake --preset release && cmake --build --preset release"


class Failure(Exception):
    pass


def log(message):
    print(message, file=sys.stderr, flush=True)


class Run:
    def __init__(self, seconds, usage):
        self.seconds = seconds
        self.max_rss_kib = usage.ru_maxrss
        # CPU time of the whole process, all its threads, user and kernel.
        self.cpu = usage.ru_utime + usage.ru_stime
        # Minor and major page faults: memory touched (4 KiB pages).
        self.faults = usage.ru_minflt + usage.ru_majflt


def run(cmd, what, cores=None):
    """Runs cmd to completion (on the given cores only, if any); wall time and
    the child's resource use from wait4."""
    pin = (lambda: os.sched_setaffinity(0, cores)) if cores else None
    with tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                preexec_fn=pin)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            err.seek(0)
            text = err.read().decode("utf-8", errors="replace").strip()
            raise Failure(f"{what} failed (exit {proc.returncode}): {' '.join(map(str, cmd))}\n{text}")
    return Run(seconds, usage)


class Tools:
    def __init__(self, args):
        build = Path(args.build).resolve()
        self.genmodel = build / "bench" / "borx-genmodel"
        self.explorer = build / "app" / "borx-explorer"
        self.python = args.python
        self.jobs = [] if args.jobs is None else ["--jobs", str(args.jobs)]
        if not self.genmodel.is_file():
            raise Failure(f"{self.genmodel} is missing; {BUILD_HINT}")
        if not args.peer_only and not self.explorer.is_file():
            raise Failure(f"{self.explorer} is missing; {BUILD_HINT} (or time the peer alone with --peer-only)")
        probe = subprocess.run([self.python, "-c", "import numpy, matplotlib;"
                                "print(numpy.__version__, matplotlib.__version__)"],
                               capture_output=True, text=True)
        if probe.returncode != 0:
            raise Failure(f"{self.python} cannot import numpy and matplotlib; run scripts/setup.sh\n"
                          + probe.stderr.strip())
        self.peer_versions = probe.stdout.split()

    def report(self, model, out, csv=False):
        return [str(self.explorer), "report", str(model), "-o", str(out), "-q", *self.jobs] + (
            ["--csv"] if csv else [])

    def peer(self, model, out, csv=False):
        return [self.python, str(PEER), str(model), "-o", str(out)] + (["--csv"] if csv else [])


def cache_of(model):
    return model.with_suffix(".bin")


def generate(tools, folder, series):
    model = folder / f"modelo_{series}.txt"
    run([str(tools.genmodel), str(model), "--series", str(series), "--steps", str(STEPS),
         "--samples", str(SAMPLES), "--plain"], "borx-genmodel")
    # An hour in the past, so that the cache the report writes is newer even on
    # file times of one-second resolution.
    past = time.time() - 3600
    os.utime(model, (past, past))
    return model


def report_from_text(tools, model, out, csv=False, cores=None):
    cache_of(model).unlink(missing_ok=True)
    result = run(tools.report(model, out, csv), "borx-explorer report (text)", cores)
    if not cache_of(model).is_file():
        raise Failure(f"borx-explorer report left no cache {cache_of(model)}")
    return result


def report_from_cache(tools, model, out, cores=None):
    cache = cache_of(model)
    if not cache.is_file() or cache.stat().st_mtime <= model.stat().st_mtime:
        raise Failure(f"no cache newer than {model}")
    before = cache.stat().st_mtime_ns
    result = run(tools.report(model, out), "borx-explorer report (cache)", cores)
    if cache.stat().st_mtime_ns != before:
        raise Failure(f"the cache run rewrote {cache}: it read the text instead")
    return result


# ---------------------------------------------------------------- correctness

def jpeg_size(path):
    """(width, height) from the first start-of-frame marker of a JPEG file."""
    data = path.read_bytes()
    if data[:2] != b"\xff\xd8":
        raise Failure(f"{path} is not a JPEG file")
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            raise Failure(f"{path}: bad JPEG marker at byte {i}")
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height
        i += 2 + length
    raise Failure(f"{path}: no JPEG frame header")


def close(a, b):
    return abs(a - b) <= REL_TOL * max(abs(a), abs(b), 1e-300)


def compare_csv(ours, theirs):
    """Largest relative difference between two CSV files of the same chart."""
    a_lines = ours.read_text(encoding="utf-8").splitlines()
    b_lines = theirs.read_text(encoding="utf-8").splitlines()
    annual = ours.name.startswith("PerfilAnual_")
    header = ("mes,dia" if annual else "hora,estacion,hora_del_dia") + ",VE,PE_20%,PE_80%"
    # The columns that name the x value (the day, the season and the hour)
    # are the same text; the others numbers within the tolerance.
    labels = {"dia", "estacion", "hora_del_dia"}
    if a_lines[:1] != b_lines[:1] or a_lines[0] != header:
        raise Failure(f"{ours.name}: headers differ: {a_lines[:1]} against {b_lines[:1]}")
    if len(a_lines) != len(b_lines):
        raise Failure(f"{ours.name}: {len(a_lines) - 1} rows against the peer's {len(b_lines) - 1}")
    worst = 0.0
    columns = a_lines[0].split(",")
    for row, (la, lb) in enumerate(zip(a_lines[1:], b_lines[1:]), start=1):
        fa, fb = la.split(","), lb.split(",")
        if len(fa) != len(columns) or len(fb) != len(columns):
            raise Failure(f"{ours.name} row {row}: {la!r} against {lb!r}")
        for col, x, y in zip(columns, fa, fb):
            if col in labels:
                if x != y:
                    raise Failure(f"{ours.name} row {row} {col}: {x!r} (report) against {y!r} "
                                  "(peer)")
                continue
            x, y = float(x), float(y)
            if not close(x, y):
                raise Failure(f"{ours.name} row {row} {col}: {x!r} (report) against {y!r} (peer)")
            if x != y:
                worst = max(worst, abs(x - y) / max(abs(x), abs(y)))
    return worst


def check(tools, model, folder):
    ours, theirs = folder / "report", folder / "peer"
    report_from_text(tools, model, ours, csv=True)
    run(tools.peer(model, theirs, csv=True), "peer_report.py")
    names = sorted(p.name for p in ours.iterdir())
    peer_names = sorted(p.name for p in theirs.iterdir())
    if names != peer_names:
        raise Failure(f"{model.name}: the report wrote {names}, the peer {peer_names}")
    csvs = [n for n in names if n.endswith(".csv")]
    jpgs = [n for n in names if n.endswith(".jpg")]
    if not csvs or len(csvs) != len(jpgs):
        raise Failure(f"{model.name}: {len(jpgs)} images and {len(csvs)} CSV files")
    for name in jpgs:
        for side in (ours, theirs):
            if jpeg_size(side / name) != (1200, 600):
                raise Failure(f"{side / name} is {jpeg_size(side / name)}, not 1200 x 600")
    worst = max(compare_csv(ours / n, theirs / n) for n in csvs)
    identical = sum((ours / n).read_bytes() == (theirs / n).read_bytes() for n in csvs)
    return len(csvs), worst, identical


# ---------------------------------------------------------------- timing

def median(runs):
    return statistics.median(r.seconds for r in runs)


def peak_mib(runs):
    return max(r.max_rss_kib for r in runs) / 1024


def time_size(tools, model, folder, reps, peer_only, cores=None):
    runs = {"text": [], "cache": [], "peer": []}
    on = f" on {len(cores)} cores" if cores else ""
    for rep in range(reps):
        if not peer_only:
            runs["text"].append(report_from_text(tools, model, folder / "report", cores=cores))
            runs["cache"].append(report_from_cache(tools, model, folder / "report", cores))
        runs["peer"].append(run(tools.peer(model, folder / "peer"), "peer_report.py", cores))
        done = ", ".join(f"{k} {v[-1].seconds:.3f} s" for k, v in runs.items() if v)
        log(f"  {model.name}{on} repetition {rep + 1}/{reps}: {done}")
    return runs


def two_cores():
    """The first two cores this process may run on, or None with fewer."""
    allowed = sorted(os.sched_getaffinity(0))
    return set(allowed[:2]) if len(allowed) >= 2 else None


# Issue #34: the peer's CPU time (wait4 user + system of the whole process)
# over the report's, and the wall time ratios on two cores and on all.
GOALS_CPU = {"cache": 30.0, "text": 15.0}
GOALS_TWO_CORES = {"cache": 35.0, "text": 20.0}
GOALS_ALL_CORES = {"cache": 65.0, "text": 40.0}
GOAL_FAULTS = 10000
GOAL_EXTRA_MIB = 48  # peak memory of the cache report beyond the samples


def print_cpu_goals(runs, runs2, series):
    """The figures of #34 on the 10-series model, medians; runs on all the
    cores, runs2 on two (None when the machine has fewer)."""
    def med(rs, attr):
        return statistics.median(getattr(r, attr) for r in rs)

    print(f"{'':<22}{'text':>10}{'cache':>10}{'peer':>10}")
    print(f"{'CPU s':<22}" + "".join(f"{med(runs[k], 'cpu'):>10.3f}" for k in ("text", "cache", "peer")))
    if runs2:
        print(f"{'wall s on 2 cores':<22}"
              + "".join(f"{med(runs2[k], 'seconds'):>10.3f}" for k in ("text", "cache", "peer")))
    print(f"{'page faults':<22}" + "".join(f"{med(runs[k], 'faults'):>10.0f}" for k in ("text", "cache", "peer")))

    def verdict(ratio, goal):
        return f"{ratio:.1f}x (goal {goal:.0f}x) {'met' if ratio >= goal else 'NOT met'}"

    for kind in ("cache", "text"):
        print(f"goal: peer CPU / report CPU from the {kind}: "
              + verdict(med(runs["peer"], "cpu") / med(runs[kind], "cpu"), GOALS_CPU[kind]))
    if runs2:
        for kind in ("cache", "text"):
            print(f"goal: on 2 cores, peer wall / report wall from the {kind}: "
                  + verdict(med(runs2["peer"], "seconds") / med(runs2[kind], "seconds"),
                            GOALS_TWO_CORES[kind]))
    if os.cpu_count() >= 8:
        for kind in ("cache", "text"):
            print(f"goal: on {len(os.sched_getaffinity(0))} cores, peer wall / report wall from the "
                  f"{kind}: " + verdict(median(runs["peer"]) / median(runs[kind]), GOALS_ALL_CORES[kind]))
    faults = med(runs["cache"], "faults")
    print(f"goal: page faults of the cache report: {faults:.0f} (goal under {GOAL_FAULTS}) "
          f"{'met' if faults < GOAL_FAULTS else 'NOT met'}")
    samples_mib = series * STEPS * (SAMPLES + 1) * 8 / 2**20
    peak = peak_mib(runs["cache"])
    print(f"goal: peak memory of the cache report: {peak:.1f} MiB (goal at most {samples_mib:.1f} + "
          f"{GOAL_EXTRA_MIB} MiB) {'met' if peak <= samples_mib + GOAL_EXTRA_MIB else 'NOT met'}")


def print_table(results, peer_only):
    kinds = ["peer"] if peer_only else ["text", "cache", "peer"]
    head = f"{'model':<10}{'reps':>5}" + "".join(f"{k + ' s':>10}" for k in kinds)
    if not peer_only:
        head += f"{'peer/text':>11}{'peer/cache':>12}"
    head += "".join(f"{'RSS ' + k:>13}" for k in kinds)
    print(head)
    for series, runs in results.items():
        line = f"{str(series) + ' series':<10}{len(runs['peer']):>5}"
        line += "".join(f"{median(runs[k]):>10.3f}" for k in kinds)
        if not peer_only:
            line += f"{median(runs['peer']) / median(runs['text']):>10.1f}x"
            line += f"{median(runs['peer']) / median(runs['cache']):>11.1f}x"
        line += "".join(f"{peak_mib(runs[k]):>9.1f} MiB" for k in kinds)
        print(line)
    print("(times: medians of wall time; RSS: largest peak resident set size of the command)")


def print_goals(results):
    if GOAL_SIZE in results:
        runs = results[GOAL_SIZE]
        for kind, goal in (("text", GOAL_TEXT), ("cache", GOAL_CACHE)):
            ratio = median(runs["peer"]) / median(runs[kind])
            verdict = "met" if ratio >= goal else "NOT met"
            print(f"goal: report from the {kind} on {GOAL_SIZE} series >= {goal:.0f}x faster "
                  f"than the peer: {ratio:.1f}x, {verdict}")
    if GOAL_SIZE in results and 30 in results:
        for kind in ("text", "cache"):
            ratio = median(results[30][kind]) / median(results[GOAL_SIZE][kind])
            verdict = "met" if ratio <= GOAL_SCALING else "NOT met"
            print(f"goal: report from the {kind}, 30 series within {GOAL_SCALING}x of 10 series: "
                  f"{ratio:.2f}x, {verdict}")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("--build", default=str(REPO / "build" / "release"),
                        help="build folder with app/borx-explorer and bench/borx-genmodel")
    parser.add_argument("--sizes", default=None, help="series counts, comma-separated (default 1,10,30)")
    parser.add_argument("--reps", type=int, default=None, help="repetitions below 30 series (default 5)")
    parser.add_argument("--reps-large", type=int, default=None, help="repetitions from 30 series (default 3)")
    parser.add_argument("--quick", action="store_true", help="one repetition, 1 and 10 series")
    parser.add_argument("--jobs", type=int, default=None, help="pass --jobs N to borx-explorer report")
    parser.add_argument("--peer-only", action="store_true", help="time the peer alone")
    parser.add_argument("--no-check", action="store_true", help="skip the comparison of the numbers")
    parser.add_argument("--python", default="/usr/bin/python3", help="Python with Debian's numpy and matplotlib")
    parser.add_argument("--workdir", default=None, help="folder for models and images (default: a temporary one)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    sizes = args.sizes or ("1,10" if args.quick else "1,10,30")
    try:
        args.sizes = sorted({int(s) for s in sizes.split(",")})
    except ValueError:
        parser.error(f"--sizes: {sizes!r} is not a list of series counts")
    if any(s < 1 for s in args.sizes):
        parser.error("--sizes: series counts start at 1")
    args.reps = args.reps or (1 if args.quick else 5)
    args.reps_large = args.reps_large or (1 if args.quick else 3)
    if args.reps < 1 or args.reps_large < 1:
        parser.error("repetitions start at 1")
    return args


def main():
    args = parse_args()
    folder = Path(args.workdir) if args.workdir else Path(tempfile.mkdtemp(prefix="borx-e2e-"))
    folder.mkdir(parents=True, exist_ok=True)
    try:
        tools = Tools(args)
        print(f"machine: {os.cpu_count()} cores; peer: {args.python}, numpy {tools.peer_versions[0]}, "
              f"matplotlib {tools.peer_versions[1]}")
        if not args.peer_only:
            print(f"report: {tools.explorer}" + (f" --jobs {args.jobs}" if args.jobs else " (default jobs)"))
        models = {}
        for series in args.sizes:
            models[series] = generate(tools, folder, series)
            print(f"model {series:>2} series: {models[series].stat().st_size / 2**20:.1f} MiB of text "
                  f"({STEPS} steps x {SAMPLES} samples)")
        if not args.peer_only and not args.no_check:
            for series in (s for s in CHECKED_SIZES if s in models):
                count, worst, identical = check(tools, models[series], folder / "check" / str(series))
                print(f"check {series:>2} series: {count} CSV files agree within {REL_TOL:g} relative "
                      f"(largest difference {worst:.2g}, {identical} byte-identical); images 1200 x 600")
        results = {}
        two = None
        for series, model in models.items():
            reps = args.reps if series < 30 else args.reps_large
            results[series] = time_size(tools, model, folder / "out" / str(series), reps, args.peer_only)
            if series == GOAL_SIZE and not args.peer_only and two_cores():
                two = time_size(tools, model, folder / "out" / str(series), reps, False, two_cores())
            if not args.peer_only:
                print(f"cache {series:>2} series: {cache_of(model).stat().st_size / 2**20:.1f} MiB")
        print()
        print_table(results, args.peer_only)
        if not args.peer_only:
            print_goals(results)
            if GOAL_SIZE in results:
                print()
                print_cpu_goals(results[GOAL_SIZE], two, GOAL_SIZE)
        return 0
    except Failure as e:
        log(f"e2e: {e}")
        return 1
    finally:
        if args.keep or args.workdir:
            log(f"e2e: files kept in {folder}")
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
