#!/usr/bin/env python3
"""Builds the example BORX model examples/seattle.txt from the NOAA data in examples/data/.

    python3 examples/make_example.py            # write examples/seattle.txt, then check it
    python3 examples/make_example.py --check    # only re-read it and print a summary
    python3 examples/make_example.py --out F    # write (and check) F instead
    python3 examples/make_example.py --check F  # re-read any model file F

Standard library only and deterministic: the random parts come from the small
generator below with a fixed seed, so a re-run reproduces the committed model byte
for byte.

What the model holds (one year of hourly steps, 24 samples per step):

* The samples of a step are 24 "plausible days" around the calendar day: each is a
  (year, day offset) pair drawn without repetition from the four observed years
  2012-2015 and the days -7..+7 around it. A sample is the 1981-2010 hourly normal of
  that hour plus the day-to-day anomaly of the drawn day's observation against the
  observations' own climatology (mean of all years, +-15 days), plus a little
  hourly noise. Normals alone would give almost no spread between PE_20% and PE_80%.
* TMP_: normal + anomaly of the daily mean temperature; the normal's diurnal swing is
  scaled by the drawn day's temperature range over its climatological range.
* VIENTO_: normal times the drawn day's wind over its climatological wind (a ratio,
  so the unit of the daily file does not matter).
* KTM_: there is no irradiance in the data, so the hourly clearness index is computed:
  solar geometry gives the extraterrestrial irradiance of each hour and the air mass;
  the drawn day's transmittance comes from its temperature range (Bristow-Campbell
  form, coefficients chosen for a maritime climate, not fitted) and its rain. Hours
  with (almost) no extraterrestrial irradiance store 0, as a measured file would;
  daily maxima and the daytime profile are then meaningful.
* The report reads the seasons of the southern hemisphere, so the northern data are
  shifted by half a year, rounded to whole days (182 days = 4368 h) so the hour of day
  of each value is kept: model step 1 is Seattle, 2 July, 00:00 local standard time.
* Filter (order 2), state reducer and auxiliary reducer are illustrative: chosen by
  hand to be stationary with unit variances, not fitted to data.
"""

import argparse
import csv
import math
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
NORMALS_CSV = os.path.join(DATA, "seattle-hourly-normals-1981-2010.csv")
DAILY_CSV = os.path.join(DATA, "weather-daily-seattle-2012-2015.csv")
DEFAULT_OUT = os.path.join(HERE, "seattle.txt")

SEED = 20121981
DAYS = 365
STEPS = DAYS * 24
SAMPLES = 24
SHIFT_DAYS = 182                      # half a year in whole days: 4368 h
YEARS = (2012, 2013, 2014, 2015)
OFFSETS = range(-7, 8)                # days around the calendar day a sample may come from
CLIM_HALF_WINDOW = 15                 # days on each side for the observations' climatology
LAT_DEG, LON_DEG_WEST, STD_MERIDIAN_WEST = 47.61, 122.33, 120.0   # Seattle, UTC-8
SOLAR_CONSTANT = 1367.0               # W/m2
KT_MAX = 0.85                         # hourly clearness index hardly exceeds this
NIGHT_G0 = 10.0                       # W/m2, hour mean: below it the hour is stored as 0

NAMES = ("KTM_Seattle", "TMP_Seattle", "VIENTO_Seattle")
DECIMALS = (3, 2, 2)
STATE_NAMES = ("X_sol_temp", "X_viento")
STATE_COUNTS = (5, 4)

FREE_LINE = (
    "Example BORX model, Seattle WA (47.6N 122.3W): hourly KTM_ clearness index [p.u.],"
    " TMP_ temperature [C], VIENTO_ wind speed [m/s]; 8760 steps x 24 samples."
    " Data: NOAA 1981-2010 hourly normals and NOAA 2012-2015 daily observations"
    " (npm package vega-datasets 3.3.1, data U.S. Government public domain);"
    " samples = hourly normals + day-to-day anomalies of the daily observations."
    " KTM_ computed from solar geometry (extraterrestrial irradiance, air mass) and a"
    " daily transmittance estimated from the observed temperature range and rain; 0 at night."
    " Northern-hemisphere data shifted by half a year (182 days = 4368 h, whole days so the"
    " hour of day is kept) so the southern-hemisphere seasons of the report read true:"
    " step 1 = Seattle 2 July 00:00 local standard time."
    " Filter and reducers illustrative, not fitted. Built by examples/make_example.py."
)


# --------------------------------------------------------------------------- random

class SplitMix64:
    """Own generator, so the model does not depend on the library's random module."""

    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def uniform(self):
        return (self.next64() >> 11) / float(1 << 53)

    def below(self, n):
        return self.next64() % n   # bias of order n / 2^64, irrelevant here

    def normal(self):
        # Irwin-Hall: no transcendental function, so exactly reproducible everywhere.
        return sum(self.uniform() for _ in range(12)) - 6.0


# --------------------------------------------------------------------------- data

def load_normals():
    """Hourly normals indexed by hour of the year 0..8759 (0 = 1 Jan 00:00)."""
    temp = [None] * STEPS
    wind = [None] * STEPS
    cum = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334]
    with open(NORMALS_CSV, newline="", encoding="ascii") as f:
        for row in csv.DictReader(f):
            d = row["date"]                       # 2010-MM-DDTHH:00:00
            i = (cum[int(d[5:7]) - 1] + int(d[8:10]) - 1) * 24 + int(d[11:13])
            temp[i] = float(row["temperature"])
            wind[i] = float(row["wind"])
    # The file has no 1 Jan 00:00: the year is cyclic, take the mean of its neighbours.
    assert temp[0] is None and all(v is not None for v in temp[1:])
    temp[0] = (temp[-1] + temp[1]) / 2.0
    wind[0] = (wind[-1] + wind[1]) / 2.0
    return temp, wind


def load_daily():
    """Seattle daily observations as 4 x 365 days (29 Feb 2012 left out)."""
    obs = []
    with open(DAILY_CSV, newline="", encoding="ascii") as f:
        for row in csv.DictReader(f):
            if row["location"] != "Seattle" or row["date"][5:] == "02-29":
                continue
            obs.append({
                "date": row["date"],
                "prec": float(row["precipitation"]),
                "tmax": float(row["temp_max"]),
                "tmin": float(row["temp_min"]),
                "wind": float(row["wind"]),
            })
    assert len(obs) == len(YEARS) * DAYS, len(obs)
    assert obs[0]["date"] == "2012-01-01" and obs[-1]["date"] == "2015-12-31"
    for o in obs:
        o["tmean"] = (o["tmax"] + o["tmin"]) / 2.0
        o["range"] = max(o["tmax"] - o["tmin"], 0.5)
    return obs


def climatology(obs, key):
    """Mean over all years and +-CLIM_HALF_WINDOW days, per day of the year."""
    out = []
    for doy in range(DAYS):
        vals = [obs[y * DAYS + (doy + o) % DAYS][key]
                for y in range(len(YEARS))
                for o in range(-CLIM_HALF_WINDOW, CLIM_HALF_WINDOW + 1)]
        out.append(sum(vals) / len(vals))
    return out


# --------------------------------------------------------------------------- sun

def solar_hours(doy):
    """Per hour of day h (interval h-0.5 .. h+0.5, local standard time) of day doy
    (0 = 1 Jan): mean extraterrestrial horizontal irradiance [W/m2] and the
    irradiance-weighted clear-sky transmission shape (air-mass dependence)."""
    n = doy + 1
    b = 2.0 * math.pi * (n - 1) / 365.0
    decl = (0.006918 - 0.399912 * math.cos(b) + 0.070257 * math.sin(b)
            - 0.006758 * math.cos(2 * b) + 0.000907 * math.sin(2 * b)
            - 0.002697 * math.cos(3 * b) + 0.00148 * math.sin(3 * b))
    eot_min = 229.18 * (0.000075 + 0.001868 * math.cos(b) - 0.032077 * math.sin(b)
                        - 0.014615 * math.cos(2 * b) - 0.040849 * math.sin(2 * b))
    e0 = 1.0 + 0.033 * math.cos(2.0 * math.pi * n / 365.0)
    lat = math.radians(LAT_DEG)
    sub = 30
    g0, shape = [], []
    for h in range(24):
        s_g0 = s_g0g = 0.0
        for j in range(sub):
            clock = h - 0.5 + (j + 0.5) / sub
            solar = clock + (4.0 * (STD_MERIDIAN_WEST - LON_DEG_WEST) + eot_min) / 60.0
            w = math.radians(15.0 * (solar - 12.0))
            sin_alt = (math.sin(lat) * math.sin(decl)
                       + math.cos(lat) * math.cos(decl) * math.cos(w))
            if sin_alt <= 0.0:
                continue
            alt_deg = math.degrees(math.asin(sin_alt))
            air_mass = 1.0 / (sin_alt + 0.50572 * (alt_deg + 6.07995) ** -1.6364)
            g = SOLAR_CONSTANT * e0 * sin_alt
            s_g0 += g
            s_g0g += g * math.exp(-0.075 * (air_mass - 1.0))
        g0.append(s_g0 / sub)
        shape.append(s_g0g / s_g0 if s_g0 > 0.0 else 0.0)
    return g0, shape


def daily_transmittance(o):
    """Bristow-Campbell form from the temperature range, reduced on rainy days."""
    kt = 0.72 * (1.0 - math.exp(-0.02 * o["range"] ** 1.8))
    kt *= 1.0 - 0.3 * min(1.0, o["prec"] / 25.0)
    return max(kt, 0.08)


# --------------------------------------------------------------------------- filter

def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(len(b))) for j in range(len(b[0]))]
            for i in range(len(a))]


def transpose(a):
    return [list(r) for r in zip(*a)]


def stationary_covariance(a, b, series):
    """Covariance of the stacked state [X(k-1); X(k-2); ...] of X(k) = A Y(k-1) + B R(k),
    by fixed-point iteration; None when it does not converge (filter not stationary)."""
    ncols = len(a[0])
    f = [list(a[i]) if i < series else [1.0 if j == i - series else 0.0 for j in range(ncols)]
         for i in range(ncols)]
    bb = matmul(b, transpose(b))
    q = [[bb[i][j] if i < series and j < series else 0.0 for j in range(ncols)]
         for i in range(ncols)]
    sigma = [row[:] for row in q]
    ft = transpose(f)
    for _ in range(20000):
        nxt = matmul(matmul(f, sigma), ft)
        nxt = [[nxt[i][j] + q[i][j] for j in range(ncols)] for i in range(ncols)]
        diff = max(abs(nxt[i][j] - sigma[i][j]) for i in range(ncols) for j in range(ncols))
        sigma = nxt
        if diff < 1e-13:
            return sigma
        if diff > 1e12:
            return None
    return None


def cholesky(m):
    n = len(m)
    low = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            s = m[i][j] - sum(low[i][k] * low[j][k] for k in range(j))
            low[i][j] = math.sqrt(s) if i == j else s / low[j][j]
    return low


# Columns of A: KTM(k-1) TMP(k-1) VIENTO(k-1) KTM(k-2) TMP(k-2) VIENTO(k-2), in the
# Gaussian domain of the deformers. Entries are the file's text: a few are expressions.
A_TEXT = (
    ("17/20", "2.5E-3*4", "-0.02", "-0.05", "0", "0"),
    ("0.06", "1.62", "0.01", "-0.03", "-0.66", "0"),
    ("-0.03", "0.02", "1.08", "0", "-0.01", "-0.17"),
)
# The values of the expressions this script writes, computed as the file's
# arithmetic does; other entries are plain numerals.
EXPRESSION_VALUES = {"17/20": 17.0 / 20.0, "2.5E-3*4": 2.5 * 10.0 ** -3 * 4,
                     "SQRT(2)/2": math.sqrt(2.0) / 2.0}


def value_of(text):
    if text in EXPRESSION_VALUES:
        return EXPRESSION_VALUES[text]
    if text.startswith("SQRT(") and text.endswith(")"):
        return math.sqrt(float(text[5:-1]))
    return float(text)


# Correlation of the innovations: sun and temperature go together, wind against both.
INNOVATION_CORR = ((1.0, 0.3, -0.1), (0.3, 1.0, -0.2), (-0.1, -0.2, 1.0))


def design_filter():
    """B lower triangular with the innovation correlation above, scaled so that every
    series has unit stationary variance. Returns (A text, B text, A, B, covariance)."""
    a = [[value_of(t) for t in row] for row in A_TEXT]
    n = len(NAMES)
    sd = [0.5, 0.2, 0.4]
    for _ in range(30):
        cov = [[sd[i] * sd[j] * INNOVATION_CORR[i][j] for j in range(n)] for i in range(n)]
        b = cholesky(cov)
        sigma = stationary_covariance(a, b, n)
        assert sigma is not None, "filter A is not stationary"
        sd = [sd[i] / math.sqrt(sigma[i][i]) for i in range(n)]
    # Four significant digits; the diagonal is written as SQRT of its square.
    b_text = []
    for i in range(n):
        row = []
        for j in range(n):
            if j > i:
                row.append("0")
            elif i == j:
                row.append("SQRT(%s)" % sig(b[i][j] ** 2, 4))
            else:
                row.append(sig(b[i][j], 4))
        b_text.append(tuple(row))
    b = [[value_of(t) for t in row] for row in b_text]
    return A_TEXT, tuple(b_text), a, b, stationary_covariance(a, b, n)


def sig(x, digits):
    """x with `digits` significant digits, plain decimal notation."""
    if x == 0.0:
        return "0"
    decimals = max(digits - 1 - int(math.floor(math.log10(abs(x)))), 0)
    s = "%.*f" % (decimals, x)
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# --------------------------------------------------------------------------- model

def fixed(x, decimals):
    s = "%.*f" % (decimals, x)
    if s.startswith("-") and float(s) == 0.0:
        s = s[1:]
    return s


def as_expression(text, series):
    """The same value written the way some modellers' tools write it."""
    neg = text.startswith("-")
    digits = text.lstrip("-")
    whole, frac = digits.split(".")
    if series == 0:     # clearness index: scientific notation, 0.523 -> 5.23E-1
        m = str(int(whole + frac))
        expr = "%s%sE%d" % (m[0], "." + m[1:] if len(m) > 1 else "", len(m) - 1 - len(frac))
    else:               # 12.34 -> 1234/100
        expr = "%d/%d" % (int(whole + frac), 10 ** len(frac))
    return ("-" + expr) if neg else expr


def build_model():
    temp_n, wind_n = load_normals()
    obs = load_daily()
    clim = {k: climatology(obs, k) for k in ("tmean", "range", "wind")}
    rng = SplitMix64(SEED)
    nobs = len(obs)
    pairs = [(y, o) for y in range(len(YEARS)) for o in OFFSETS]

    # series -> list of STEPS lists of SAMPLES strings
    values = [[None] * STEPS for _ in NAMES]
    for model_day in range(DAYS):
        day = (model_day + SHIFT_DAYS) % DAYS            # Seattle day of the year
        g0, shape = solar_hours(day)
        day_g0 = sum(g0)
        mean_shape = sum(g * s for g, s in zip(g0, shape)) / day_g0
        tn = temp_n[day * 24:(day + 1) * 24]
        wn = wind_n[day * 24:(day + 1) * 24]
        tn_mean = sum(tn) / 24.0
        tn_dev = [t - tn_mean for t in tn]

        # 24 distinct (year, offset) draws for this day; all hours of the day share them.
        pool = pairs[:]
        members = []
        for m in range(SAMPLES):
            k = m + rng.below(len(pool) - m)
            pool[m], pool[k] = pool[k], pool[m]
            y, off = pool[m]
            o = obs[(y * DAYS + day + off) % nobs]
            doy = (day + off) % DAYS
            members.append({
                "t_anom": o["tmean"] - clim["tmean"][doy],
                "t_ratio": min(max(o["range"] / clim["range"][doy], 0.3), 2.2),
                "w_ratio": (o["wind"] / clim["wind"][doy]) ** 0.9,
                "kt": daily_transmittance(o),
            })

        for h in range(24):
            step = model_day * 24 + h
            kt_row, t_row, w_row = [], [], []
            for mb in members:
                if g0[h] < NIGHT_G0:
                    kt = 0.0
                else:
                    # Clear and overcast hours vary little, broken cloud a lot.
                    kt = mb["kt"] * shape[h] / mean_shape
                    kt += 0.35 * kt * (1.0 - kt / KT_MAX) * rng.normal()
                    kt = min(max(kt, 0.02), KT_MAX)
                t = tn_mean + mb["t_anom"] + tn_dev[h] * mb["t_ratio"] + 0.35 * rng.normal()
                w = max(wn[h] * mb["w_ratio"] * (1.0 + 0.15 * rng.normal()), 0.0)
                kt_row.append("0" if kt == 0.0 else fixed(kt, DECIMALS[0]))
                t_row.append(fixed(t, DECIMALS[1]))
                w_row.append(fixed(w, DECIMALS[2]))
            values[0][step] = kt_row
            values[1][step] = t_row
            values[2][step] = w_row

    # A few values written as expressions: the first sample at noon of every 31st day.
    for s in range(len(NAMES)):
        for step in range(12, STEPS, 31 * 24):
            row = values[s][step]
            assert row[0] != "0"
            row[0] = as_expression(row[0], s)
    return values


def source_label(step):
    """Second token of a deformer line: Seattle date and hour the values stand for."""
    cum = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365]
    day = (step // 24 + SHIFT_DAYS) % DAYS
    month = max(i for i in range(12) if cum[i] <= day)
    return "%02d-%02dT%02d" % (month + 1, day - cum[month] + 1, step % 24)


def write_model(path):
    values = build_model()
    check_values(values)
    a_text, b_text, a, b, cov = design_filter()
    ncolsa, ncolsb = len(a_text[0]), len(b_text[0])

    lines = ["VERSION_FORMATO_BORX 1", FREE_LINE,
             "NSeries %d" % len(NAMES), "NPasos %d" % STEPS,
             "NMuestras %d" % SAMPLES, "NReservado 0"]
    for s, name in enumerate(NAMES):
        lines.append("SERIE %s" % name)
        lines.append("paso\tfecha_hora_Seattle\tmuestras(%d)" % SAMPLES)
        for step in range(STEPS):
            lines.append("%d\t%s\t%s" % (step + 1, source_label(step),
                                         "\t".join(values[s][step])))
    lines.append("FIN_SERIES")
    lines.append("NFiltros 1")

    cols = ["%s(k-%d)" % (n, lag) for lag in (1, 2) for n in NAMES]
    lines.append("FILTRO 1")
    lines.append("NCOLSB %d" % ncolsb)
    lines.append("NFILAS %d" % len(NAMES))
    lines.append("NCOLSA %d" % ncolsa)
    lines.append("columnas_A\t" + "\t".join(cols))
    lines.append("fila\tserie\tA:\t(%d)\tB:\t(%d)" % (ncolsa, ncolsb))
    for i, name in enumerate(NAMES):
        lines.append("%d\t%s\tA:\t%s\tB:\t%s" % (i + 1, name, "\t".join(a_text[i]),
                                               "\t".join(b_text[i])))
    lines.append("FIN_FILTRO 1")

    # State variables: normalised sums of the lag-1 sun and temperature components and
    # of the two wind lags (orthogonal rows); discretised at the centres of equally
    # probable classes of their stationary distribution.
    reducer = (("SQRT(2)/2", "SQRT(2)/2", "0", "0", "0", "0"),
               ("0", "0", "SQRT(2)/2", "0", "0", "SQRT(2)/2"))
    lines.append("NVariablesEstado %d" % len(STATE_NAMES))
    for k, name in enumerate(STATE_NAMES):
        row = [value_of(t) for t in reducer[k]]
        var = sum(row[i] * cov[i][j] * row[j] for i in range(ncolsa) for j in range(ncolsa))
        c = STATE_COUNTS[k]
        points = [statistics.NormalDist(0.0, math.sqrt(var)).inv_cdf((i + 0.5) / c)
                  for i in range(c)]
        lines.append("VE%d\t%d\t%s\t%s" % (k + 1, c, name, "\t".join(reducer[k])))
        lines.append("DISC%d\t%s" % (k + 1, "\t".join(fixed(p, 4) for p in points)))
    lines.append("<+Raux>")
    lines.append("nVE 2")
    lines.append("\t".join(("1/3", "1/3", "1/3", "0", "0", "0")))
    lines.append("\t".join(("0", "0", "0", "1/3", "1/3", "1/3")))

    text = "\n".join(lines) + "\n"
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    return len(text)


# --------------------------------------------------------------------------- check
# The written file is checked by the explorer's own reader: `borx-explorer info`.

def explorer_path(given):
    if given:
        return given
    built = os.path.join(HERE, "..", "build", "release", "app", "borx-explorer")
    return built if os.access(built, os.X_OK) else "borx-explorer"


def info(explorer, path):
    """The explorer's summary of the model, read from its text (no cache)."""
    run = subprocess.run([explorer, "info", "--no-cache", path], capture_output=True, text=True)
    if run.returncode != 0:
        raise CheckError(run.stderr.strip() or "%s failed" % explorer)
    return run.stdout


def field(summary, pattern):
    m = re.search(pattern, summary, re.M)
    if m is None:
        raise CheckError("the summary has no %r" % pattern)
    return m.groups()


def check_summary(summary):
    (version,) = field(summary, r"^format version: (\d+)$")
    series, steps = field(summary, r"^series: (\d+), steps: (\d+)")
    samples = [int(n) for n in re.findall(r"^  \d+\. \S+: \d+ steps, (\d+) samples$", summary, re.M)]
    (filters,) = field(summary, r"^filters: (\d+)")
    (states,) = field(summary, r"^state variables: (\d+)$")
    (raux,) = field(summary, r"^auxiliary reducer: (\d+) x \d+$")
    expect(int(version) == 1, "version 1")
    expect(int(series) == 3 and len(samples) == 3, "3 series")
    expect(int(steps) == 8760, "8760 steps")
    expect(all(20 <= n <= 30 for n in samples), "20-30 samples")
    expect(int(filters) == 1, "one filter block")
    expect(int(states) == 2, "two state variables")
    expect(int(raux) >= 1, "an auxiliary reducer")


def check_values(values):
    """What the file's numbers must hold, checked where they are made."""
    for s, name in enumerate(NAMES):
        if "KTM_" in name:
            flat = [float(x) for row in values[s] for x in row]
            if min(flat) < 0.0 or max(flat) > 1.0:
                raise CheckError("%s: clearness index outside 0..1" % name)


class CheckError(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise CheckError("unexpected model: " + what)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=DEFAULT_OUT, help="model file to write")
    ap.add_argument("--check", nargs="?", const=DEFAULT_OUT, metavar="FILE",
                    help="only re-read FILE (default examples/seattle.txt) and summarise it")
    ap.add_argument("--explorer", metavar="PROGRAM",
                    help="the borx-explorer that reads it back (default: build/release's, "
                         "else the one on PATH)")
    args = ap.parse_args()
    path = args.check
    try:
        if path is None:
            size = write_model(args.out)
            print("wrote %s (%d bytes)" % (args.out, size))
            path = args.out
        summary = info(explorer_path(args.explorer), path)
        check_summary(summary)
        print(summary, end="")
    except (CheckError, OSError) as e:
        print("check failed: %s" % e, file=sys.stderr)
        return 1
    print("check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
