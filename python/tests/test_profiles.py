"""The profiles of a series: the numbers of the report's CSV files, bit for
bit, and the documented values of a hand-made year."""

import csv
import subprocess

import numpy as np
import pytest

import borx
from conftest import set_times, write_model


# The columns of each CSV file before its numbers: the x value, and the x
# value as a person names it (#51).
CSV_KEYS = {"seasonal": ["hora", "estacion", "hora_del_dia"], "annual": ["mes", "dia"]}


def read_csv(path):
    """The header, the columns that name each row, and the numbers."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    keys = len(rows[0]) - 3
    return (rows[0], [row[:keys] for row in rows[1:]],
            np.array([[float(v) for v in row[keys:]] for row in rows[1:]]))


@pytest.mark.parametrize("cache", [False, True])
def test_profiles_are_the_numbers_of_the_reports_csv_files(example_path, explorer, tmp_path, cache):
    out = tmp_path / "out"
    args = [explorer, "report", "--csv", "-q", "-o", str(out), str(example_path)]
    if cache:
        # A cache that serves both.
        borx.load(example_path)
        set_times(example_path, example_path.with_suffix(".bin"))
    else:
        args.insert(2, "--no-cache")
    subprocess.run(args, check=True)
    m = borx.load(example_path, cache=cache)
    assert m.source == ("cache" if cache else "text")
    for name in m.series_names:
        p = m.profiles(name)
        assert sorted(p) == ["annual", "seasonal"]
        for key, prefix, rows in (("seasonal", "PerfilDiarioEstacional", 96),
                                  ("annual", "PerfilAnual", 365)):
            header, _, numbers = read_csv(out / f"{prefix}_{name}.csv")
            assert header == CSV_KEYS[key] + ["VE", "PE_20%", "PE_80%"]
            assert p[key].shape == (rows, 3) and p[key].dtype == np.float64
            # Shortest round-trip texts: equal floats are equal bits.
            assert p[key].tolist() == numbers.tolist(), (name, key)


def test_the_csv_files_name_their_rows_as_the_frames_do(example_path, explorer, tmp_path):
    """A CSV file joins a profiles frame on its own columns (#51): the
    annual file's dia is the frame's day, the seasonal file's estacion and
    hora_del_dia its season and hour."""
    pytest.importorskip("pandas")
    out = tmp_path / "out"
    subprocess.run([explorer, "report", "--csv", "-q", "--no-cache", "-o", str(out),
                    str(example_path)], check=True)
    name = "TMP_Seattle"
    frames = borx.load(example_path, cache=False).profiles_frame(name)
    _, seasonal, numbers = read_csv(out / f"PerfilDiarioEstacional_{name}.csv")
    assert [(season, int(hour)) for hora, season, hour in seasonal] == list(
        frames["seasonal"].index)
    assert [int(hora) for hora, _, _ in seasonal] == list(range(96))
    assert frames["seasonal"].to_numpy().tolist() == numbers.tolist()
    _, annual, numbers = read_csv(out / f"PerfilAnual_{name}.csv")
    assert [int(day) for _, day in annual] == list(frames["annual"].index)
    assert frames["annual"].index.name == "day"
    assert frames["annual"].to_numpy().tolist() == numbers.tolist()


def uniform_year(path, name, steps=8760, samples=10):
    """A model of one series whose every step has the samples 1..samples,
    written in descending order."""
    values = " ".join(str(v) for v in range(samples, 0, -1))
    lines = ["libre", "NSeries 1", f"NPasos {steps}", f"NMuestras {samples}", "NOtro 0",
             f"serie {name}", "ign"]
    lines += [f"{k + 1} x {values}" for k in range(steps)]
    lines += ["ign", "ign", "NCOLSB 1", "ign", "NCOLSA 1", "ign", "ign", "f 1 x 1 | 0.5", "ign"]
    return write_model(path, "\n".join(lines) + "\n")


@pytest.mark.parametrize("name", ["KTM_a", "VIENTO_a"])
def test_equal_steps_give_their_mean_and_exceedance_values_everywhere(tmp_path, name):
    m = borx.load(uniform_year(tmp_path / "m.txt", name), cache=False)
    p = m.profiles(0)
    # Mean 5.5; PE 20 % is element trunc(8.5) = 8, PE 80 % element trunc(2.5) = 2.
    for key, rows in (("seasonal", 96), ("annual", 365)):
        assert p[key].tolist() == [[5.5, 8.0, 2.0]] * rows


def test_profiles_are_fresh_arrays(tmp_path):
    m = borx.load(uniform_year(tmp_path / "m.txt", "KTM_a"), cache=False)
    p = m.profiles(0)
    p["seasonal"][0, 0] = -1.0
    assert m.profiles(0)["seasonal"][0, 0] == 5.5
