#!/usr/bin/python3
"""The script a user would write instead of `borx-explorer report`.

    peer_report.py MODEL -o DIR [--csv]

Reads a model text file whose values are plain numerals, computes per series
the step statistics (mean, values exceeded with probability 20 % and 80 %),
the seasonal daily profiles (4 seasons x 24 hours) and the annual cycle
(365 days), and saves two 1200 x 600 JPEG charts per series at quality 100:
PerfilDiarioEstacional_NAME.jpg and PerfilAnual_NAME.jpg. With --csv it also
writes each chart's numbers beside its image, UTF-8 (columns
hora,estacion,hora_del_dia,VE,PE_20%,PE_80%; the annual file mes,dia,VE,...).

It is the end-to-end benchmark's peer (bench/e2e): numpy reads and reduces the
numbers, matplotlib's Agg backend draws, one figure per chart. Needs Debian's
python3-numpy and python3-matplotlib (hence /usr/bin/python3).
"""

import argparse
import os
import sys

import numpy as np
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FormatStrFormatter, MultipleLocator  # noqa: E402

HOURS_PER_YEAR = 8760
SEASON_SHIFT = 1095
HOURS_PER_SEASON = 2190
SEPARATORS = bytes.maketrans(b",;", b"  ")  # commas and semicolons split fields too


def fail(message):
    sys.exit(f"peer_report: {message}")


def tokens(line):
    return line.split()


def read_model(path):
    """Yields (name, samples) per series; samples is a (steps, S) float array."""
    with open(path, "rb") as f:
        data = f.read().translate(SEPARATORS)
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    lines = [line.rstrip(b"\r") for line in lines]
    pos = 1 if b"VERSION_FORMATO_BORX" in (lines[0] if lines else b"") else 0
    pos += 1  # the free line
    try:
        series, steps, samples = (int(tokens(lines[pos + i])[1]) for i in range(3))
    except (IndexError, ValueError):
        fail(f"{path}: unreadable header")
    pos += 4
    if samples < 1:
        fail(f"{path}: {samples} samples per step")
    columns = range(2, samples + 2)
    for _ in range(series):
        while pos < len(lines) and not lines[pos].strip():
            pos += 1
        name_tokens = tokens(lines[pos]) if pos < len(lines) else []
        if len(name_tokens) < 2:
            fail(f"{path}:{pos + 1}: series name line expected")
        name = name_tokens[1].decode("cp1252", errors="replace")
        pos += 2  # the name line and the line after it
        block = lines[pos:pos + steps]
        if len(block) < steps:
            fail(f"{path}: series {name} ends after {len(block)} of {steps} steps")
        values = np.loadtxt(block, usecols=columns, dtype=np.float64, comments=None, ndmin=2)
        pos += steps
        yield name, values


def exceedance_index(p, n):
    """0-based index of the value exceeded with probability p in n ascending values."""
    k = int((1.0 - p) * n + 0.5)
    return min(max(k, 1), n) - 1


def profile_statistics(name, values):
    steps, s = values.shape
    if steps < HOURS_PER_YEAR:
        fail(f"series {name} has {steps} steps; the report needs at least {HOURS_PER_YEAR}")
    values.sort(axis=1)
    i20, i80 = exceedance_index(0.2, s), exceedance_index(0.8, s)
    step_mean = values.mean(axis=1)
    step_pe20 = values[:, i20]
    step_pe80 = values[:, i80]

    # Season-hour cells: sum the sorted samples of each cell's steps, then average.
    k = np.arange(steps)
    season = ((k + SEASON_SHIFT) % HOURS_PER_YEAR) // HOURS_PER_SEASON
    cell = season * 24 + k % 24
    order = np.argsort(cell, kind="stable")
    count = np.bincount(cell, minlength=96)
    starts = np.concatenate(([0], np.cumsum(count)[:-1]))
    cell_sum = np.add.reduceat(values[order], starts, axis=0)
    curves = cell_sum * (1.0 / count)[:, None]
    seasonal = (np.arange(96, dtype=np.float64), curves.mean(axis=1), curves[:, i20], curves[:, i80])

    # Annual cycle over the first year: daily maxima for clearness index, else means.
    days = lambda v: v[:HOURS_PER_YEAR].reshape(365, 24)  # noqa: E731
    reduce = (lambda d: d.max(axis=1)) if "KTM_" in name else (lambda d: d.mean(axis=1))
    months = np.arange(365, dtype=np.float64) / 365.0 * 12
    annual = (months, reduce(days(step_mean)), reduce(days(step_pe20)), reduce(days(step_pe80)))
    return seasonal, annual


def y_axis(name, annual):
    if "KTM_" in name:
        title = "Máximo diario del índice de claridad [p.u.]" if annual else "índice de claridad [p.u.]"
        return 0, 1, 0.1, 2, title
    if "TMP_" in name:
        return 0, 35, 5, 0, "Temperatura [°C]"
    return -12, 12, 1, 0, "[m/s]"


def save_chart(path, title, x_axis, y_spec, columns):
    x_min, x_max, x_step, x_title = x_axis
    y_min, y_max, y_step, y_digits, y_title = y_spec
    fig, ax = plt.subplots(figsize=(12, 6), dpi=100)
    x = columns[0]
    for label, y in zip(("VE", "PE_20%", "PE_80%"), columns[1:]):
        ax.plot(x, y, marker="o", markersize=3, linewidth=1, label=label)
    ax.set_title(title)
    ax.set_xlim(x_min, x_max)
    ax.set_ylim(y_min, y_max)
    ax.xaxis.set_major_locator(MultipleLocator(x_step))
    ax.yaxis.set_major_locator(MultipleLocator(y_step))
    ax.xaxis.set_major_formatter(FormatStrFormatter("%.0f"))
    ax.yaxis.set_major_formatter(FormatStrFormatter(f"%.{y_digits}f"))
    ax.set_xlabel(x_title)
    ax.set_ylabel(y_title)
    ax.grid(True)
    ax.legend(loc="upper right")
    fig.savefig(path, dpi=100, format="jpg", pil_kwargs={"quality": 100})
    plt.close(fig)


def shortest(v):
    # Shortest round-trip form, written as the explorer writes it (no ".0" on integers).
    text = repr(float(v))
    return text[:-2] if text.endswith(".0") else text


SEASONS = ("verano", "otoño", "invierno", "primavera")


def save_csv(path, is_annual, columns):
    # The x value also as a person names it: the day of the year, or the
    # season and the hour of the day.
    if is_annual:
        header, names = "mes,dia", [[str(i + 1)] for i in range(len(columns[0]))]
    else:
        header = "hora,estacion,hora_del_dia"
        names = [[SEASONS[i // 24], str(i % 24)] for i in range(len(columns[0]))]
    rows = zip(*(c.tolist() for c in columns))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(header + ",VE,PE_20%,PE_80%\n")
        f.writelines(",".join([shortest(row[0]), *named, *(shortest(v) for v in row[1:])]) + "\n"
                     for row, named in zip(rows, names))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("model")
    parser.add_argument("-o", dest="out", required=True, help="output folder (created when missing)")
    parser.add_argument("--csv", action="store_true", help="also write each chart's numbers")
    args = parser.parse_args()
    if not os.path.isfile(args.model):
        fail(f"{args.model}: no such file")
    os.makedirs(args.out, exist_ok=True)
    for name, values in read_model(args.model):
        seasonal, annual = profile_statistics(name, values)
        charts = (
            ("PerfilDiarioEstacional_", f"Perfil diario por estación {name}",
             (0, 96, 6, "hora ( 0 Verano, 24 Otoño, 48 Invierno, 72 Primavera ) "), False, seasonal),
            ("PerfilAnual_", f"Cilo anual. {name}", (0, 12, 1, "mes"), True, annual),
        )
        for prefix, title, x_axis, is_annual, columns in charts:
            base = os.path.join(args.out, prefix + name)
            save_chart(base + ".jpg", title, x_axis, y_axis(name, is_annual), columns)
            if args.csv:
                save_csv(base + ".csv", is_annual, columns)


if __name__ == "__main__":
    main()
