"""Errors and warnings: a fault in a model file is a ModelError with its
file and line, a file that cannot be read an OSError, a cache that cannot
serve a CacheWarning; the evaluator's faults are ExpressionErrors."""

import errno
import os
import pickle
import re
import stat
import threading
import time
import warnings

import pytest

import borx
from conftest import model_text, set_times, write_model

CONV = 'Error: no se puede evaluar "'


@pytest.fixture
def spanish(monkeypatch):
    """The documented messages, as a Spanish locale gives them."""
    monkeypatch.setenv("LC_ALL", "es_ES.UTF-8")

# (what, replaced lines, message start, line, kind); the lines are those of
# the small model.
MALFORMED = [
    ("non-numeric sample count", {"NMuestras 4": "NMuestras cuatro"},
     '"cuatro" no es un entero válido', 5, "conversion"),
    ("negative series count", {"NSeries 2": "NSeries -1"},
     "El número de series debe ser al menos 1 y es -1", 3, "error"),
    ("bad expression in a filter matrix", {"f 2 x 5 6 7 8 | -1 1/3": "f 2 x 5 6 (7 8 | -1 1/3"},
     CONV + '(7" a un número real', 27, "conversion"),
    ("division by zero in the discretisation", {"d -1 1": "d -1 1/0"},
     CONV + '1/0" a un número real', 33, "conversion"),
    ("a sample line short of values", {"p3 x 7 7 7 7": "p3 x 7 7 7"},
     CONV + '" a un número real', 17, "conversion"),
    ("reducer with a zero row", {"v 3 nivel 1 0 0 2": "v 3 nivel 0 0 0 0"},
     "Error de modelo BORX, la fila: 1 del redutor de estado tiene norma nula.", 33, "error"),
    ("infinite reducer element", {"v 3 nivel 1 0 0 2": "v 3 nivel 1E9999 0 0 2"},
     "Operación en coma flotante no válida", 33, "float_invalid"),
    ("squared norm beyond the double range", {"v 3 nivel 1 0 0 2": "v 3 nivel 1E200 0 0 2"},
     "Desbordamiento en coma flotante", 33, "float_overflow"),
    ("count beyond 32 bits", {"NPasos 3": "NPasos 4294967296"},
     '"4294967296" no es un entero válido', 4, "conversion"),
]


@pytest.mark.parametrize("what, replace, message, line, kind", MALFORMED,
                         ids=[row[0] for row in MALFORMED])
def test_a_fault_in_the_text_is_a_model_error_with_file_and_line(spanish, tmp_path, what, replace,
                                                                 message, line, kind):
    path = write_model(tmp_path / "m.txt", model_text(replace=replace))
    with pytest.raises(borx.ModelError) as info:
        borx.load(path)
    e = info.value
    assert isinstance(e, ValueError)
    assert e.message.startswith(message)
    assert (e.filename, e.lineno, e.kind) == (str(path), line, kind)
    # str() says where, as the command line does; repr() names the fields.
    assert str(e) == f"{path}:{line}: {e.message}"
    assert repr(e) == (f"ModelError({e.message!r}, filename={str(path)!r}, lineno={line}, "
                       f"kind={kind!r})")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["m.txt"]


def test_a_model_error_without_a_line_and_in_utf8(spanish, tmp_path):
    # A series of less than a year cannot be profiled: the model is named,
    # no line applies.
    path = write_model(tmp_path / "m.txt", model_text())
    with pytest.raises(borx.ModelError) as info:
        borx.load(path, cache=False).profiles("KTM_1")
    e = info.value
    assert (e.filename, e.lineno) == (str(path), None)
    assert str(e) == (f"{path}: La serie KTM_1: tiene 3 pasos y el informe necesita al menos "
                      "8760 (un año horario)")


def test_control_characters_of_a_file_are_shown_escaped(tmp_path):
    path = write_model(tmp_path / "m.txt", model_text(replace={"NSeries 2": "NSeries \x01\x7f"}))
    with pytest.raises(borx.ModelError) as info:
        borx.load(path)
    assert info.value.message == r'"\x01\x7f" is an invalid integer'


def test_errors_survive_pickling():
    for e in (borx.ModelError("m", "f.txt", 3, "range"), borx.ExpressionError("x", 4, "conversion"),
              borx.CacheWarning("w", "f.bin", 12)):
        copy = pickle.loads(pickle.dumps(e))
        assert type(copy) is type(e) and copy.__dict__ == e.__dict__ and str(copy) == str(e)
        assert repr(copy) == repr(e)


def test_a_missing_file_is_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError) as info:
        borx.load(tmp_path / "no.txt")
    assert info.value.filename == str(tmp_path / "no.txt")


def test_a_folder_is_an_os_error(tmp_path):
    with pytest.raises(IsADirectoryError):
        borx.load(tmp_path)


def _feed_lines(pipe_end, total):
    """Writes total bytes of line ends, or until the reader has gone."""
    chunk = b"\n" * (16 << 20)
    try:
        with os.fdopen(pipe_end, "wb") as f:
            for _ in range(0, total, len(chunk)):
                f.write(chunk)
    except BrokenPipeError:
        pass


def test_an_os_error_has_its_errno_message_and_file(tmp_path):
    # A failed read (EIO), and a refusal of the library's own: an input
    # that is not a regular file and holds more than 1 GiB (EFBIG).
    read_end, write_end = os.pipe()
    feeder = threading.Thread(target=_feed_lines, args=(write_end, (1 << 30) + (32 << 20)))
    feeder.start()
    pipe = f"/proc/self/fd/{read_end}"
    cases = [("/proc/self/mem", errno.EIO, 'Read error on file "/proc/self/mem": '),
             (pipe, errno.EFBIG, f'Cannot read "{pipe}": it is not a regular file and holds more')]
    try:
        for path, err, start in cases:
            with pytest.raises(OSError) as info:
                borx.load(path, cache=False)
            e = info.value
            assert (e.errno, e.filename) == (err, path)
            assert e.strerror.startswith(start)
            assert str(e).startswith(f"[Errno {err}] {start}")
    finally:
        os.close(read_end)
        feeder.join()


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_an_unreadable_file_is_permission_error(small_model):
    small_model.chmod(0)
    try:
        with pytest.raises(PermissionError):
            borx.load(small_model)
    finally:
        small_model.chmod(stat.S_IRUSR | stat.S_IWUSR)


def test_a_damaged_cache_warns_with_its_offset_and_the_text_is_read(tmp_path, small_model):
    borx.load(small_model)
    cache = tmp_path / "modelo.bin"
    good = cache.read_bytes()
    cache.write_bytes(good[:30])
    set_times(small_model, cache)
    with pytest.warns(borx.CacheWarning) as caught:
        m = borx.load(small_model)
    assert m.source == "text"
    (w,) = caught
    assert isinstance(w.message, UserWarning)
    assert w.message.filename == str(cache)
    assert w.message.offset is not None and 0 <= w.message.offset <= 30
    assert str(w.message).startswith("cache not used: ")
    assert f"byte {w.message.offset}" in str(w.message)
    assert w.filename == __file__  # issued at the caller of load
    # The text read rewrote the cache.
    assert cache.read_bytes() == good


def test_files_dated_in_the_future_warn_and_the_text_is_read(tmp_path, small_model):
    # A cache from a clock an hour fast is not used, and the text read
    # rewrites it; a text dated ahead is said to be read until then (#47).
    cache = tmp_path / "modelo.bin"
    borx.load(small_model)
    ahead = time.time() + 3600
    os.utime(cache, (ahead, ahead))
    with pytest.warns(borx.CacheWarning) as caught:
        m = borx.load(small_model)
    assert m.source == "text"
    (w,) = caught
    assert (w.message.filename, w.message.offset) == (str(cache), None)
    assert re.fullmatch(r"cache not used: it is dated 35\d\d s after the current time",
                        str(w.message))
    assert cache.stat().st_mtime < ahead - 3000
    os.utime(small_model, (ahead, ahead))
    for _ in range(2):
        with pytest.warns(borx.CacheWarning) as caught:
            assert borx.load(small_model).source == "text"
        (w,) = caught
        assert w.message.filename == str(small_model)
        assert re.fullmatch(r"the model file is dated 35\d\d s after the current time: no cache "
                            r"can serve it until then", str(w.message))


def test_a_cache_that_cannot_be_written_warns_without_an_offset(tmp_path):
    # A text named like its own cache: writing would destroy the model.
    path = write_model(tmp_path / "m.bin", model_text())
    with pytest.warns(borx.CacheWarning) as caught:
        m = borx.load(path)
    assert m.series_names == ["KTM_1", "TMP_x"]
    (w,) = caught
    assert (w.message.filename, w.message.offset) == (str(path), None)
    assert str(w.message) == "cache not written: it is the model file itself"


def test_warnings_as_errors_stop_the_load(tmp_path):
    path = write_model(tmp_path / "m.bin", model_text())
    with warnings.catch_warnings():
        warnings.simplefilter("error", borx.CacheWarning)
        with pytest.raises(borx.CacheWarning):
            borx.load(path)


@pytest.mark.parametrize("threads", [-1])
def test_bad_arguments(small_model, threads):
    with pytest.raises(ValueError):
        borx.load(small_model, threads=threads)
    with pytest.raises(TypeError):
        borx.load(small_model, False)  # cache is keyword-only
    with pytest.raises(TypeError):
        borx.load(12)
    with pytest.raises(ValueError):
        borx.load(str(small_model) + "\0.txt")  # not the file before the NUL


EVALUATE = [
    ("1/3", ".", 1 / 3),
    ("2.5E-3*4", ".", 0.01),
    ("SQRT(2)", ".", 2 ** 0.5),
    ("2^3", ".", 8.0),
    ("-(1+2)*3", ".", -9.0),
    ("2,5", ",", 2.5),
    ("1E9999", ".", float("inf")),  # an infinite numeral is no error
]


@pytest.mark.parametrize("text, decimal, value", EVALUATE)
def test_evaluate(text, decimal, value):
    assert borx.evaluate(text, decimal=decimal) == value


def test_evaluate_leaves_the_decimal_separator_as_it_was():
    borx.evaluate("2,5", decimal=",")
    assert borx.evaluate("2.5") == 2.5
    with pytest.raises(borx.ExpressionError):
        borx.evaluate("2,5")


BAD_EXPRESSIONS = [
    ("1+*2", 4, "conversion", "an operand expected"),
    ("(1+2", 5, "conversion", "')' expected"),
    ("", None, "conversion", None),
    ("LN(0)", None, "conversion", "outside its domain"),
    ("1E4000*1E4000", None, "float_overflow", None),
    ("1" * 70000, None, "range", None),
]


@pytest.mark.parametrize("text, position, kind, why", BAD_EXPRESSIONS,
                         ids=[row[0][:10] or "empty" for row in BAD_EXPRESSIONS])
def test_a_bad_expression_is_an_expression_error(text, position, kind, why):
    with pytest.raises(borx.ExpressionError) as info:
        borx.evaluate(text)
    e = info.value
    assert isinstance(e, ValueError)
    assert (e.kind, e.position if position else None) == (kind, position)
    if kind == "conversion":
        assert str(e).startswith(f'Error: cannot evaluate "{text}" to a real number')
    if why:
        assert why in str(e)


def test_evaluate_takes_only_a_point_or_a_comma_as_decimal_separator():
    # Any other character would change what an operator or a digit means.
    for decimal in ("", "..", "€€", "中", "-", "/", "1", "(", "E", " ", "\t", "\x00"):
        with pytest.raises(ValueError) as info:
            borx.evaluate("2-1", decimal=decimal)
        assert str(info.value).startswith("decimal must be '.' or ','")


def test_an_expression_error_shows_the_text_as_given(spanish):
    with pytest.raises(borx.ExpressionError) as info:
        borx.evaluate("1中2")
    assert str(info.value).startswith(f'{CONV}1中2" a un número real')
    assert info.value.position == 2
