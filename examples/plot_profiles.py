#!/usr/bin/python3
"""Plots one series of a BORX model with the borx Python module: its seasonal
daily profile and a histogram of one step's samples, saved as a PNG.

    PYTHONPATH=build/release/python /usr/bin/python3 examples/plot_profiles.py \
        [MODEL] [--series NAME] [--step K] [-o FILE.png]

Defaults: the bundled model examples/seattle.txt, its first series, step 4381
(Seattle, 31 December, 12:00), examples_profile.png in the current folder.
"""

import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import borx  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
SEASONS = ["Verano", "Otoño", "Invierno", "Primavera"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("model", nargs="?", default=HERE / "seattle.txt")
    parser.add_argument("--series", help="series name (default: the first)")
    parser.add_argument("--step", type=int, default=4381, help="1-based step of the histogram")
    parser.add_argument("-o", "--output", default="examples_profile.png")
    args = parser.parse_args()

    model = borx.load(args.model)
    series = args.series or model.series_names[0]
    seasonal = model.profiles(series)["seasonal"]  # (96, 3): VE, PE 20 %, PE 80 %
    samples = model.samples(series)[args.step - 1]  # a view of the model's storage

    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.5))
    hours = np.arange(96)
    for column, label in enumerate(["VE", "PE 20 %", "PE 80 %"]):
        left.plot(hours, seasonal[:, column], label=label)
    left.set_xticks(np.arange(0, 96, 24) + 12, SEASONS)
    for x in range(24, 96, 24):
        left.axvline(x, color="0.8", linewidth=0.8)
    left.set_title(f"Perfil diario por estación: {series}")
    left.legend()
    right.hist(samples, bins=12, edgecolor="white")
    right.set_title(f"{series}, paso {args.step}: {model.sample_count} muestras")
    fig.tight_layout()
    fig.savefig(args.output, dpi=100)
    print(args.output)


if __name__ == "__main__":
    main()
