"""Model.plot draws the report's two charts with matplotlib: the numbers of
profiles(), the report's titles, axis titles and y range (#56)."""

import sys

import numpy as np
import pytest

import borx

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
plt = pytest.importorskip("matplotlib.pyplot")


@pytest.fixture(scope="module")
def example(example_path):
    return borx.load(example_path, cache=False)


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


# kind, series, title, x title, y title, y range, y tick labels, x ticks,
# and the x of each point.
CHARTS = [
    ("seasonal", "KTM_Seattle", "Perfil diario por estación KTM_Seattle",
     "hora ( 0 Verano, 24 Otoño, 48 Invierno, 72 Primavera ) ", "índice de claridad [p.u.]",
     (0, 1), ["0.00", "0.10"], list(range(0, 97, 6)), np.arange(96.0)),
    ("annual", "KTM_Seattle", "Cilo anual. KTM_Seattle", "mes",
     "Máximo diario del índice de claridad [p.u.]", (0, 1), ["0.00", "0.10"], list(range(13)),
     np.arange(365) / 365.0 * 12),
    ("seasonal", "TMP_Seattle", "Perfil diario por estación TMP_Seattle",
     "hora ( 0 Verano, 24 Otoño, 48 Invierno, 72 Primavera ) ", "Temperatura [°C]", (0, 35),
     ["0", "5"], list(range(0, 97, 6)), np.arange(96.0)),
    ("annual", "VIENTO_Seattle", "Cilo anual. VIENTO_Seattle", "mes", "[m/s]", (-12, 12),
     ["-12", "-11"], list(range(13)), np.arange(365) / 365.0 * 12),
]


@pytest.mark.parametrize("kind, series, title, x_title, y_title, y_range, y_labels, x_ticks, x",
                         CHARTS)
def test_plot_draws_the_reports_chart(example, kind, series, title, x_title, y_title, y_range,
                                      y_labels, x_ticks, x):
    ax = example.plot(series, kind=kind)
    assert (ax.get_title(), ax.get_xlabel(), ax.get_ylabel()) == (title, x_title, y_title)
    assert ax.get_ylim() == y_range and ax.get_xlim() == (x_ticks[0], x_ticks[-1])
    assert list(ax.get_xticks()) == x_ticks
    ax.figure.canvas.draw()
    assert [t.get_text().replace("\u2212", "-") for t in ax.get_yticklabels()][:2] == y_labels
    profile = example.profiles(series)[kind]
    lines = ax.get_lines()
    assert [line.get_label() for line in lines] == ["VE", "PE_20%", "PE_80%"]
    for i, line in enumerate(lines):
        assert same_bits(line.get_ydata(), profile[:, i])
        assert np.array_equal(line.get_xdata(), x)


def test_plot_draws_on_the_axes_given_and_fits_the_y_axis_when_asked(example):
    _, ax = plt.subplots()
    assert example.plot("VIENTO_Seattle", ax=ax, fit_axes=True) is ax
    low, high = ax.get_ylim()
    values = example.profiles("VIENTO_Seattle")["seasonal"]
    # Fitted: narrower than the wind's -12..12, around every value.
    assert -12 < low <= values.min() and values.max() <= high < 12


@pytest.mark.parametrize("call, error, match", [
    (lambda m: m.plot("KTM"), KeyError, "the series are 'KTM_Seattle'"),
    (lambda m: m.plot(0, kind="daily"), ValueError, "kind is 'seasonal' or 'annual'"),
    (lambda m: m.plot(5), IndexError, "out of range"),
])
def test_plot_refuses_what_it_cannot_draw(example, call, error, match):
    with pytest.raises(error, match=match):
        call(example)


def test_without_matplotlib_plot_says_so(example, monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    with pytest.raises(ImportError, match=r"plot\(\) needs matplotlib, which is not installed "
                                          r"\(pip install 'borx\[plot\]', or Debian's "
                                          r"python3-matplotlib\)") as info:
        example.plot(0)
    assert info.value.name == "matplotlib"
