"""The report's two charts of a series drawn with matplotlib: the chart's
own lines, titles, axis titles and ranges come from the report's charts,
so that a notebook shows what the report's image shows."""

import importlib

import numpy as np

from . import _labelled


def plot(model, series, kind="seasonal", ax=None, fit_axes=False):
    """plot(series, kind="seasonal", ax=None, fit_axes=False) -> matplotlib.axes.Axes

    Draws the report's chart of a series (by index, or by name) with
    matplotlib: kind 'seasonal' (the daily profile of each season, x the
    hours 0-96 of summer, autumn, winter and spring) or 'annual' (the annual
    cycle, x the months 0-12). The lines VE, PE_20% and PE_80% with the
    numbers of profiles(), the chart's title and axis titles (the report's
    texts), and its y range, or with fit_axes=True the range the report's
    --fit-axes fits to the values. Draws on ax, or on a new figure's axes;
    returns the Axes. Needs matplotlib.

        >>> ax = borx.load(path, cache=False).plot("TMP_Seattle", kind="annual")
        >>> ax.get_title(), ax.get_ylabel(), ax.get_ylim()
        ('Cilo anual. TMP_Seattle', 'Temperatura [°C]', (0.0, 35.0))
        >>> [line.get_label() for line in ax.get_lines()]
        ['VE', 'PE_20%', 'PE_80%']
    """
    _labelled.require("matplotlib", "plot()", "plot")
    ticker = importlib.import_module("matplotlib.ticker")
    chart = model._chart(series, kind, fit_axes=fit_axes)
    if ax is None:
        plt = importlib.import_module("matplotlib.pyplot")
        _, ax = plt.subplots(figsize=(12, 6))
    for name, values in chart["curves"].items():
        ax.plot(chart["x"], values, marker=".", label=name)
    ax.set_title(chart["title"])
    ax.set_xlabel(chart["x_title"])
    ax.set_ylabel(chart["y_title"])
    for (low, high, divisions), set_lim, set_ticks in (
            (chart["x_range"], ax.set_xlim, ax.set_xticks),
            (chart["y_range"], ax.set_ylim, ax.set_yticks)):
        set_lim(low, high)
        set_ticks(np.linspace(low, high, divisions + 1))
    ax.xaxis.set_major_formatter(ticker.StrMethodFormatter("{x:.0f}"))
    if chart["y_digits"] is not None:
        ax.yaxis.set_major_formatter(ticker.StrMethodFormatter(f"{{x:.{chart['y_digits']}f}}"))
    ax.grid(True)
    ax.legend()
    return ax
