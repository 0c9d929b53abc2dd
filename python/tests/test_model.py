"""A loaded model's fields, samples and matrices against values known from
the model text."""

import ctypes
import gc
import os
import pathlib
import sys

import numpy as np
import pytest

import borx
from conftest import SMALL_MODEL, SOURCE, model_text, set_times, write_model

KTM_SAMPLES = [[0.1, 0.2, 0.3, 0.5], [0.25, 0.5, 0.75, 1.0], [1.0, 2.0, 3.0, 4.0]]
TMP_SAMPLES = [[10.0, 20.0, 30.0, 40.0], [-1.0, 0.0, 2.0, 8.0], [7.0, 7.0, 7.0, 7.0]]


def test_header_and_names_of_a_text_read(small_model):
    m = borx.load(small_model, cache=False)
    assert (m.source, m.format_version, m.fourth_count) == ("text", 1, 7)
    assert (m.step_count, m.sample_count, m.filter_order) == (3, 4, 2)
    assert m.series_names == ["KTM_1", "TMP_x"]
    assert m.path == str(small_model)


@pytest.mark.parametrize("series, expected", [
    (0, KTM_SAMPLES), ("KTM_1", KTM_SAMPLES), (1, TMP_SAMPLES), ("TMP_x", TMP_SAMPLES),
    (-1, TMP_SAMPLES), (np.int64(1), TMP_SAMPLES),
])
def test_samples_are_each_steps_ascending_values(small_model, series, expected):
    a = borx.load(small_model, cache=False).samples(series)
    assert a.dtype == np.float64 and a.shape == (3, 4)
    assert a.tolist() == expected


@pytest.mark.parametrize("series, error", [
    (2, IndexError), (-3, IndexError), ("KTM_2", KeyError), ("ktm_1", KeyError),
    (1.0, TypeError), (None, TypeError),
    # Beyond 64 bits, and a name that is no UTF-8 (os.fsdecode of Latin-1).
    (2**63, IndexError), (np.uint64(2**64 - 1), IndexError), (-2**70, IndexError),
    ("KTM_\udce9", KeyError),
])
def test_an_unknown_series_is_refused(small_model, series, error):
    m = borx.load(small_model, cache=False)
    with pytest.raises(error):
        m.samples(series)
    with pytest.raises(error):
        m.profiles(series)


@pytest.mark.parametrize("call, message", [
    (lambda m: m.samples(), "samples() missing 1 required positional argument: 'series'"),
    (lambda m: m.profiles(), "profiles() missing 1 required positional argument: 'series'"),
    (lambda m: m.samples(0, 1), "samples() takes 1 positional argument but 2 were given"),
    (lambda m: m.samples(0, series=1), "samples() got multiple values for argument 'series'"),
    (lambda m: m.samples(name=1), "samples() got an unexpected keyword argument 'name'"),
])
def test_a_call_with_wrong_arguments_says_so_in_one_line(small_model, call, message):
    m = borx.load(small_model, cache=False)
    with pytest.raises(TypeError) as info:
        call(m)
    assert str(info.value) == message
    assert m.samples(series="TMP_x").shape == m.samples(1).shape


def test_samples_are_a_read_only_view_of_the_models_storage(small_model):
    m = borx.load(small_model, cache=False)
    a = m.samples(1)
    # A view that skips each row's element 0: strided, no data of its own.
    assert not a.flags.owndata and a.base is m
    assert a.strides == ((m.sample_count + 1) * 8, 8)
    assert np.shares_memory(a, m.samples("TMP_x"))
    assert not a.flags.writeable
    with pytest.raises(ValueError):
        a[0, 0] = 1.0
    with pytest.raises(ValueError):
        a.flags.writeable = True
    # The view keeps the model alive.
    before = sys.getrefcount(m)
    b = m.samples(1)
    assert sys.getrefcount(m) == before + 1
    del b
    del m
    gc.collect()
    junk = [np.full(a.size + 1, -5.0) for _ in range(100)]  # would reuse freed storage
    assert a.tolist() == TMP_SAMPLES
    del junk


def test_matrices_and_state_variables(small_model):
    m = borx.load(small_model, cache=False)
    (a, b), = m.filters
    assert a.tolist() == [[1, 2, 3, 4], [5, 6, 7, 8]]
    assert b.tolist() == [[0.5, 0.25], [-1, 1 / 3]]
    assert [v.name for v in m.state_variables] == ["nivel", "racha"]
    assert [v.discretisation.tolist() for v in m.state_variables] == [[0.1, 0.5, 0.9], [-1, 1]]
    assert [v.reducer_row.tolist() for v in m.state_variables] == [[1, 0, 0, 2], [0, 0.5, 0, 0]]
    assert m.state_reducer.tolist() == [[1, 0, 0, 2], [0, 0.5, 0, 0]]
    # Column k of the inverse is row k over its squared norm.
    assert m.reducer_inverse.tolist() == [[0.2, 0], [0, 2], [0, 0], [0.4, 0]]
    assert m.raux.tolist() == [[1, 2, 3, 4]]
    for arr in (a, b, m.state_reducer, m.raux, m.state_variables[0].discretisation):
        assert arr.dtype == np.float64 and not arr.flags.writeable
    # The lists are the caller's: changing them changes nothing of the model.
    m.filters.clear()
    m.state_variables.append(None)
    assert len(m.filters) == 1 and len(m.state_variables) == 2


def test_a_model_with_several_filters_lists_each_pair():
    m = borx.load(SOURCE / "fuzz" / "corpus" / "textreader" / "three_filters", cache=False)
    assert len(m.filters) == 3
    for a, b in m.filters:
        assert a.shape[0] == b.shape[0] == len(m.series_names)


NO_REDUCER = SMALL_MODEL[:SMALL_MODEL.index("fin de bloque") + 1]


@pytest.mark.parametrize("lines, reducer, raux", [
    (SMALL_MODEL, True, True),
    (SMALL_MODEL[:SMALL_MODEL.index("<+Raux>")], True, False),
    (NO_REDUCER, False, False),
])
def test_a_text_read_and_a_cache_read_look_alike(tmp_path, lines, reducer, raux):
    text = write_model(tmp_path / "m.txt", model_text(lines))
    from_text = borx.load(text)
    cache = tmp_path / "m.bin"
    assert cache.exists()
    set_times(text, cache)
    from_cache = borx.load(text)
    assert (from_text.source, from_cache.source) == ("text", "cache")
    for m in (from_text, from_cache):
        assert (m.state_reducer is not None, m.reducer_inverse is not None) == (reducer, reducer)
        assert (m.raux is not None) == raux
        assert len(m.state_variables) == (2 if reducer else 0)
    assert from_cache.format_version == 2
    assert from_cache.series_names == from_text.series_names
    for (a1, b1), (a2, b2) in zip(from_text.filters, from_cache.filters, strict=True):
        assert np.array_equal(a1, a2) and np.array_equal(b1, b2)
    for name in ("state_reducer", "reducer_inverse", "raux"):
        x, y = getattr(from_text, name), getattr(from_cache, name)
        assert (x is None and y is None) or np.array_equal(x, y)
    # 16-bit codes: within 1.5 steps of (largest - smallest) / 65000.
    for i in range(2):
        s, c = from_text.samples(i), from_cache.samples(i)
        assert c.base is from_cache and not c.flags.owndata  # decoded into the block
        step = (s[:, -1] - s[:, 0]) / 65000
        assert np.all(np.abs(s - c) <= 1.5 * step[:, None] + 1e-12)


def test_the_example_models_samples_are_its_lines_values_sorted(example_path):
    m = borx.load(example_path, cache=False)
    assert (len(m.series_names), m.step_count, m.sample_count) == (3, 8760, 24)
    assert m.series_names == ["KTM_Seattle", "TMP_Seattle", "VIENTO_Seattle"]
    assert (m.format_version, m.filter_order) == (1, 2)
    assert [(a.shape, b.shape) for a, b in m.filters] == [((3, 6), (3, 3))]
    assert len(m.state_variables) == 2 and m.raux is not None
    lines = example_path.read_text(encoding="cp1252").splitlines()
    separators = str.maketrans(",;\t", "   ")
    for i, name in enumerate(m.series_names):
        at = next(k for k, line in enumerate(lines) if line.split()[1:2] == [name]) + 2
        block = lines[at:at + m.step_count]
        values = [sorted(borx.evaluate(t) for t in line.translate(separators).split()[2:26])
                  for line in block]
        assert np.array_equal(m.samples(i), np.array(values)), name


def test_repr_is_the_summary(small_model):
    text = repr(borx.load(small_model, cache=False))
    assert text.splitlines()[:3] == [f"model: {small_model}", "read from: text",
                                     "format version: 1"]
    assert "  2. TMP_x: 3 steps, 4 samples" in text.splitlines()


def test_names_are_decoded_from_windows_1252(tmp_path):
    text = model_text(replace={"serie: KTM_1": "serie: KTM_Año€"})
    m = borx.load(write_model(tmp_path / "m.txt", text), cache=False)
    assert m.series_names[0] == "KTM_Año€"
    assert m.samples("KTM_Año€").tolist() == KTM_SAMPLES


def test_a_path_may_be_str_bytes_or_path_like(small_model):
    for p in (str(small_model), os.fsencode(small_model), pathlib.Path(small_model)):
        assert borx.load(p, cache=False).path == str(small_model)


def test_cache_false_writes_no_file(tmp_path, small_model):
    borx.load(small_model, cache=False)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["modelo.txt"]
    borx.load(small_model)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["modelo.bin", "modelo.txt"]


def test_cache_false_does_not_read_a_newer_cache(tmp_path, small_model):
    borx.load(small_model)
    set_times(small_model, tmp_path / "modelo.bin")
    assert borx.load(small_model).source == "cache"
    assert borx.load(small_model, cache=False).source == "text"


def test_a_model_is_not_made_directly():
    with pytest.raises(TypeError):
        borx.Model()


def test_the_module_loads_no_toolkit():
    with open("/proc/self/maps") as maps:
        libraries = {line.split()[-1] for line in maps if ".so" in line}
    assert not [lib for lib in libraries if "libQt" in lib]


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


def heap_in_use():
    """Bytes the C library's allocator has handed out and not had back."""
    libc = ctypes.CDLL(None)
    libc.mallinfo2.restype = MallInfo2
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


def test_a_model_is_freed_with_its_last_view(example_path):
    gc.collect()
    before = heap_in_use()
    m = borx.load(example_path, cache=False)
    size = len(m.series_names) * m.step_count * (m.sample_count + 1) * 8
    if heap_in_use() - before < size:
        pytest.skip("the allocator's figures do not show the model (a sanitizer's allocator)")
    view = m.samples(0)
    m.profiles(0), m.filters, m.state_variables, repr(m)
    del m
    gc.collect()
    assert heap_in_use() - before >= size  # the view keeps the model
    del view
    gc.collect()
    assert heap_in_use() - before < size / 10


def test_a_loop_of_loads_reuses_a_sample_block_only_once_no_view_holds_it(example_path):
    # A loop of loads (as profiles_many runs) gives a freed model's sample
    # blocks to the next load; a block a live view reaches is its model's.
    def address(a):
        return a.__array_interface__["data"][0]

    with borx._borx._SpareBlocks():
        view = borx.load(example_path, cache=False).samples(0)
        held = view.copy()
        second = borx.load(example_path, cache=False)
        blocks = {address(second.samples(i)) for i in range(len(second.series_names))}
        assert address(view) not in blocks
        del second
        gc.collect()
        third = borx.load(example_path, cache=False)
        reused = {address(third.samples(i)) for i in range(len(third.series_names))}
        assert reused & blocks  # the second model's blocks serve the third
        assert address(view) not in reused
        np.testing.assert_array_equal(view, held)
