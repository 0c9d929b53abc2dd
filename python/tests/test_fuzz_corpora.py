"""The fuzz corpora of the model readers, loaded through the module: each
input loads or raises one of the module's errors, never anything else (a
replay, not a fuzzer)."""

import warnings

import numpy as np
import pytest

import borx
from conftest import SOURCE, set_times, write_model

CORPUS = SOURCE / "fuzz" / "corpus"

# The text the cache corpus is read beside: a model of one step, read only
# when the cache is refused.
CACHE_TEXT = ("libre\nNSeries 1\nNPasos 1\nNMuestras 1\nNOtro 0\nserie KTM_a\nign\np x 1\n"
              "ign\nign\nNCOLSB 1\nign\nsin\nign\nf x x 1 | 0.5\nign\n")


def corpus(name):
    files = sorted(p for p in (CORPUS / name).iterdir() if p.is_file())
    assert files, f"empty corpus {name}"
    return files


def touch_everything(m):
    """Reads every field, so that a model that loaded is also whole."""
    repr(m)
    for i in range(len(m.series_names)):
        a = m.samples(i)
        assert a.shape == (m.step_count, m.sample_count)
        assert np.all(np.diff(a, axis=1) >= 0)
        if m.step_count >= 8760:
            m.profiles(i)
    for a, b in m.filters:
        assert a.shape[0] == b.shape[0]
    for v in m.state_variables:
        v.discretisation.sum(), v.reducer_row.sum()
    for x in (m.state_reducer, m.reducer_inverse, m.raux):
        assert x is None or x.size > 0


@pytest.mark.parametrize("path", corpus("textreader") + corpus("roundtrip"),
                         ids=lambda p: f"{p.parent.name}/{p.name}")
def test_text_corpus(tmp_path, path):
    model = write_model(tmp_path / "m.txt", path.read_bytes())
    try:
        m = borx.load(model, cache=False)
    except borx.ModelError as e:
        assert e.filename == str(model)
        assert e.lineno is None or e.lineno >= 1
    else:
        touch_everything(m)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["m.txt"]


@pytest.mark.parametrize("path", corpus("cache"), ids=lambda p: p.name)
def test_cache_corpus(tmp_path, path):
    text = write_model(tmp_path / "m.txt", CACHE_TEXT)
    cache = write_model(tmp_path / "m.bin", path.read_bytes())
    set_times(text, cache)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        m = borx.load(text)
    touch_everything(m)
    if m.source == "text":
        (w,) = caught
        assert issubclass(w.category, borx.CacheWarning) and w.message.filename == str(cache)
        assert ("byte " in str(w.message)) == (w.message.offset is not None)
    else:
        assert caught == []


@pytest.mark.parametrize("path", corpus("roundtrip"), ids=lambda p: p.name)
def test_round_trip_corpus_reads_back_from_its_cache(tmp_path, path):
    text = write_model(tmp_path / "m.txt", path.read_bytes())
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", borx.CacheWarning)
            first = borx.load(text)
    except borx.ModelError:
        return
    if not (tmp_path / "m.bin").exists():
        return  # the cache could not be written; the warning said so
    set_times(text, tmp_path / "m.bin")
    again = borx.load(text)
    assert again.source == "cache"
    assert again.series_names == first.series_names
    assert [(a.tolist(), b.tolist()) for a, b in again.filters] == [
        (a.tolist(), b.tolist()) for a, b in first.filters]
    assert again.samples(0).shape == first.samples(0).shape


@pytest.mark.parametrize("path", corpus("evaluator"), ids=lambda p: p.name)
def test_evaluator_corpus(path):
    text = path.read_bytes().decode("cp1252", errors="replace")
    for decimal in ".,":
        try:
            value = borx.evaluate(text, decimal=decimal)
        except borx.ExpressionError as e:
            assert e.kind in {"conversion", "range"} or e.kind.startswith("float_")
            assert e.position is None or e.position >= 1
        else:
            assert value == value  # never a NaN
