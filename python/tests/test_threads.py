"""Loads on several threads: the GIL is released while the file is read,
and two loads at once give what one gives."""

import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import borx
from conftest import model_text, module_env, write_model


def test_a_load_releases_the_gil(tmp_path):
    # A load from a FIFO waits, inside the library, for a writer; this
    # thread can only be the writer if the load let go of the GIL.
    fifo = tmp_path / "m.txt"
    os.mkfifo(fifo)
    result = {}

    def load():
        try:
            result["model"] = borx.load(fifo)
        except Exception as e:  # reported below
            result["error"] = e

    t = threading.Thread(target=load)
    t.start()
    with open(fifo, "wb") as f:
        f.write(model_text().encode())
    t.join(60)
    assert not t.is_alive()
    assert "error" not in result, result.get("error")
    assert result["model"].series_names == ["KTM_1", "TMP_x"]
    assert result["model"].source == "text"  # a pipe neither uses nor writes a cache
    assert sorted(p.name for p in tmp_path.iterdir()) == ["m.txt"]


def test_two_threads_loading_at_once(example_dir, tmp_path):
    text = (example_dir / "seattle.txt").read_bytes()
    paths = [write_model(tmp_path / f"m{k}.txt", text) for k in range(2)]
    expected = borx.load(paths[0], cache=False)
    barrier = threading.Barrier(2)
    results = [None, None]

    def load(k):
        barrier.wait()
        for _ in range(3):
            results[k] = borx.load(paths[k], threads=2, cache=k == 1)

    threads = [threading.Thread(target=load, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(300)
    for m in results:
        assert m.series_names == expected.series_names
        for i in range(len(m.series_names)):
            if m.source == "text":
                assert np.array_equal(m.samples(i), expected.samples(i))
            assert m.profiles(i)["seasonal"].shape == (96, 3)
    assert results[0].source == "text"


def test_an_interrupt_stops_a_load_that_waits(tmp_path):
    # A FIFO without a writer: the load would wait for ever. SIGINT is
    # KeyboardInterrupt, raised within a fraction of a second, and nothing
    # is left behind.
    fifo = tmp_path / "m.txt"
    os.mkfifo(fifo)
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        borx.load(fifo)
    timer.join()
    assert time.monotonic() - started < 30
    assert sorted(p.name for p in tmp_path.iterdir()) == ["m.txt"]


# In a child whose address space is about to end (RLIMIT_AS just above
# what it holds), no thread can be started: the load runs on the caller's
# thread and says so, once per pool, as RuntimeWarnings (#29).
_NO_ROOM = """
import resource, sys, warnings
import borx
pages = int(open("/proc/self/statm").read().split()[0])
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (pages * resource.getpagesize() + (8 << 20), hard))
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    model = borx.load(sys.argv[1], threads=4)
print(model.series_names)
for w in caught:
    print(w.category.__name__, w.message)
"""


def test_without_threads_a_load_runs_on_the_caller_and_warns(small_model):
    if "asan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("a sanitizer's allocator needs more address space than the limit leaves")
    r = subprocess.run([sys.executable, "-c", _NO_ROOM, str(small_model)], capture_output=True,
                       text=True, env=module_env(), timeout=120)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [
        "['KTM_1', 'TMP_x']",
        "RuntimeWarning only 0 of 1 threads could be started (Cannot allocate memory)",
        "RuntimeWarning only 0 of 4 threads could be started (Cannot allocate memory)",
    ]
