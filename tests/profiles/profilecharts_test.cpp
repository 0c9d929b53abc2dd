/*
 * Checks how the seasonal and annual profile charts set their vertical axis: fixed limits chosen
 * by the series' kind, a warning for values beyond them, and limits fitted to the data on request.
 * The kind is read from the series' name and goes into MakeProfileChart with statistics over
 * synthetic deformers. For the warning and fitting tests, ChartOf then swaps the plotted values
 * for a few chosen ones, so each case sets the extremes exactly. Fitted charts are also drawn on a
 * recording surface, where their labels can be looked up as text.
 */
#include "profiles/profilecharts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "chart/axisscale.hpp"
#include "chart/recordingsurface.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/cp1252.hpp"
#include "tests/model/yearmodels.hpp"
#include "texts/warnings.hpp"

namespace borx {
namespace {

// The values outside the chart's axis, as the command line tells them.
std::optional<std::string> Told(const TGrafico& chart, ProfileChart which) {
  const std::optional<AxisWarning> w = OutsideAxis(chart, which);
  if (!w) return std::nullopt;
  return WarningText(*w);
}

TEST(ProfileCharts, TheVerticalAxisFollowsTheKindReadAnywhereInTheName) {
  // The samples run from 1 to 25, beyond the clearness index and wind limits, so an axis that
  // followed the data would fail the checks below.
  const auto d = test::MakeDeformers(8760, 2, [](int j, int k) { return k + (j - 1) % 24; });
  // KTM_ takes precedence over TMP_, so TMP_KTM_ is a clearness index. Case and the underscore
  // matter: ktm_1 and VEL_KTM carry neither mark and fall to wind.
  const struct {
    const char* name;
    SeriesKind kind;
    double min, max;
    int divisions, digits;
    const char* seasonalTitle;
    const char* annualTitle;
  } cases[] = {
      {"KTM_1", SeriesKind::ClearnessIndex, 0, 1, 10, 2, "índice de claridad [p.u.]",
       "Máximo diario del índice de claridad [p.u.]"},
      {"aKTM_b", SeriesKind::ClearnessIndex, 0, 1, 10, 2, "índice de claridad [p.u.]",
       "Máximo diario del índice de claridad [p.u.]"},
      {"TMP_KTM_", SeriesKind::ClearnessIndex, 0, 1, 10, 2, "índice de claridad [p.u.]",
       "Máximo diario del índice de claridad [p.u.]"},
      {"xTMP_y", SeriesKind::Temperature, 0, 35, 7, 0, "Temperatura [°C]", "Temperatura [°C]"},
      {"ktm_1", SeriesKind::Wind, -12, 12, 24, 0, "[m/s]", "[m/s]"},
      {"VEL_KTM", SeriesKind::Wind, -12, 12, 24, 0, "[m/s]", "[m/s]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindOf(c.name), c.kind) << c.name;
    const ProfileStatistics st(c.name, d);
    for (ProfileChart which : kProfileCharts) {
      const auto chart = MakeProfileChart(which, KindOf(c.name), c.name, st);
      const TEjeGrafico& y = chart->YAxis;
      EXPECT_EQ(y.FixedMin, c.min) << c.name;
      EXPECT_EQ(y.FixedMax, c.max) << c.name;
      EXPECT_FALSE(y.AutoMin || y.AutoMax || y.AutoDivisions) << c.name;
      EXPECT_EQ(y.FixedDivisions, c.divisions) << c.name;
      EXPECT_EQ(y.Digits, c.digits) << c.name;
      EXPECT_EQ(y.Precision, 12) << c.name;
      const bool seasonal = which == ProfileChart::Seasonal;
      // Only the clearness index has two different titles, as its annual chart shows daily maxima.
      EXPECT_EQ(y.Title, W(seasonal ? c.seasonalTitle : c.annualTitle)) << c.name;
      EXPECT_EQ(chart->Title,
                (seasonal ? W("Perfil diario por estación ") : "Cilo anual. ") + c.name);
    }
  }
}

// A chart of the kind with one y series of the given values (over x = 0, 1, ...).
std::unique_ptr<TGrafico> ChartOf(const std::vector<double>& values, ProfileChart which,
                                  SeriesKind kind) {
  // The constant samples just get the chart built with its kind's fixed axis; the values under
  // test replace them below.
  const auto d = test::MakeDeformers(8760, 1, [](int, int) { return 0.5; });
  const ProfileStatistics st("s", d);
  auto chart = MakeProfileChart(which, kind, "s", st);
  TDAofNReal v(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) v[static_cast<int>(i)] = values[i];
  // With the other y series dropped, the given values alone decide the extremes. The next line
  // relies on the chart having been built with at least one series.
  chart->YSeriesList.resize(1);
  chart->YSeriesList[0]->Values = v;
  return chart;
}

TEST(ProfileCharts, ValuesOutsideTheYAxisAreToldWithTheRangeAndTheExtremes) {
  // The limits themselves count as inside, so 0 and 1, or -12 and 12, give no warning. The texts
  // carry six significant digits: 12.0000001 lies outside yet reads 12, and 1/3 + 35 reads
  // 35.3333.
  const struct {
    std::vector<double> values;
    ProfileChart which;
    SeriesKind kind;
    const char* warning;  // nullptr: none
  } cases[] = {
      {{0, 0.5, 1}, ProfileChart::Seasonal, SeriesKind::ClearnessIndex, nullptr},
      {{-12, 12}, ProfileChart::Annual, SeriesKind::Wind, nullptr},
      {{0.2, 1.25, 1.5},
       ProfileChart::Seasonal,
       SeriesKind::ClearnessIndex,
       "seasonal chart: values up to 1.5 lie above its y axis (0 to 1)"},
      {{-2.25417, 3, 20},
       ProfileChart::Annual,
       SeriesKind::Temperature,
       "annual chart: values down to -2.25417 lie below its y axis (0 to 35)"},
      {{-13, 0, 12.0000001},
       ProfileChart::Annual,
       SeriesKind::Wind,
       "annual chart: values from -13 to 12 lie outside its y axis (-12 to 12)"},
      {{1.0 / 3 + 35},
       ProfileChart::Seasonal,
       SeriesKind::Temperature,
       "seasonal chart: values up to 35.3333 lie above its y axis (0 to 35)"},
  };
  for (const auto& c : cases) {
    const auto chart = ChartOf(c.values, c.which, c.kind);
    const std::optional<std::string> w = Told(*chart, c.which);
    // The message dereferences w only on failure, when it does hold a text.
    if (c.warning == nullptr)
      EXPECT_FALSE(w) << *w;
    else
      EXPECT_EQ(w.value_or("none"), c.warning);
  }
}

TEST(ProfileCharts, LabelDigitsTellTheStepsOfTheNiceScaleApart) {
  // Steps come with rounding error: 0.09999999999999998 stands for 0.1 and needs one decimal,
  // although its own first nonzero decimal is the second. A step of 0 has no magnitude and gets no
  // decimals.
  const struct {
    double step;
    int digits;
  } cases[] = {{10.000000000000002, 0},
               {5, 0},
               {1, 0},
               {0.5, 1},
               {0.19999999999999996, 1},
               {0.09999999999999998, 1},
               {0.1, 1},
               {0.05, 2},
               {0.010000000000000002, 2},
               {2e-11, 11},
               {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(LabelDigitsOf(c.step), c.digits) << c.step;
}

TEST(ProfileCharts, AFittedYAxisHoldsEveryValueWithTheNiceScalesLabels) {
  // The third row already lies inside its kind's axis, but at that kind's two decimals 0.301 and
  // 0.3047 would both read 0.30, so the digits have to follow the fitted step.
  const struct {
    std::vector<double> values;
    SeriesKind kind;
  } cases[] = {
      {{-2.25417, 8, 21.7}, SeriesKind::Temperature},  // the example's annual temperature
      {{0.05, 1.37, 2.4}, SeriesKind::ClearnessIndex},
      {{0.301, 0.302, 0.3047}, SeriesKind::ClearnessIndex},
      {{-40, 380}, SeriesKind::Wind},
  };
  for (const auto& c : cases) {
    const auto chart = ChartOf(c.values, ProfileChart::Annual, c.kind);
    // A copy, because the fit changes the chart in place.
    const TEjeGrafico xBefore = chart->XAxis;
    FitYAxisToData(*chart);
    EXPECT_FALSE(OutsideAxis(*chart, ProfileChart::Annual)) << c.values[0];
    RecordingSurface s;
    chart->Draw(s, 1200, 600);
    // The selection itself, aiming at 10 divisions, outward.
    double lo = *std::min_element(c.values.begin(), c.values.end());
    double hi = *std::max_element(c.values.begin(), c.values.end());
    double step = 0;
    int divisions = 10;
    // NiceScale overwrites its arguments with the axis ends, the step and the division count, so
    // the data's extremes are taken afresh from the values further down.
    NiceScale(lo, hi, step, divisions, 1);
    const TEjeGrafico& y = chart->YAxis;
    EXPECT_EQ(y.AxisMin, lo) << c.values[0];
    EXPECT_EQ(y.AxisMax, hi) << c.values[0];
    EXPECT_EQ(y.Divisions, divisions) << c.values[0];
    // Checked against the data as well, since agreeing with NiceScale alone would not show that
    // the axis holds every value.
    EXPECT_LE(y.AxisMin, *std::min_element(c.values.begin(), c.values.end()));
    EXPECT_GE(y.AxisMax, *std::max_element(c.values.begin(), c.values.end()));
    // Every label is drawn, and no two read alike.
    std::set<std::string> labels;
    // An axis of n divisions has n + 1 labels, both ends included.
    for (int i = 0; i <= y.Divisions; ++i) {
      const std::string label = FormatReal(2, 12, LabelDigitsOf(step), lo + i * step);
      EXPECT_EQ(y.LabelText(i), label) << c.values[0] << ", label " << i;
      EXPECT_NE(s.FindText(label), nullptr) << c.values[0] << ": " << label;
      labels.insert(label);
    }
    // The set drops repeated texts, so a full count means that all labels differ.
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(y.Divisions + 1)) << c.values[0];
    // The x axis stays as documented.
    EXPECT_EQ(chart->XAxis.FixedMin, xBefore.FixedMin);
    EXPECT_EQ(chart->XAxis.FixedMax, xBefore.FixedMax);
    EXPECT_EQ(chart->XAxis.FixedDivisions, xBefore.FixedDivisions);
  }
}

TEST(ProfileCharts, AFittedAxisOfConstantOrTinyValuesShowsThemWithLabelsApart) {
  // Equal values span nothing, so the fit has to make room around them: 20 may get at most 4 in
  // all, such as 18 to 22. Tiny values test the label form, as the first nonzero decimal of 1e-20
  // is the twentieth.
  const struct {
    std::vector<double> values;
    bool constant;  // the data inside the axis, off its ends
    double widest;  // the axis' span at most
    bool exponent;  // the labels in the exponent form
  } cases[] = {
      {{0, 0, 0}, true, 0.2, false},
      {{20, 20, 20}, true, 4, false},
      {{-7, -7}, true, 2, false},
      {{1e-20, 2.5e-20, 4e-20}, false, 1e-19, true},  // fixed: 18 decimals of zeros
      {{1e-40, 3e-40}, false, 1e-39, true},           // a range below 1e-32
      {{-3e-15, 2e-15}, false, 1e-14, false},         // 16 decimals tell them apart
  };
  // Wind's own axis, -12 to 12 without decimals, would miss 20 and flatten the tiny values onto
  // zero. The messages print the second value, so each row needs at least two.
  for (const auto& c : cases) {
    const auto chart = ChartOf(c.values, ProfileChart::Annual, SeriesKind::Wind);
    FitYAxisToData(*chart);
    RecordingSurface s;
    chart->Draw(s, 1200, 600);
    const TEjeGrafico& y = chart->YAxis;
    const double lo = *std::min_element(c.values.begin(), c.values.end());
    const double hi = *std::max_element(c.values.begin(), c.values.end());
    EXPECT_LE(y.AxisMin, lo) << c.values[1];
    EXPECT_GE(y.AxisMax, hi) << c.values[1];
    // Strict here: a constant series on an end of the axis would run along the chart's edge.
    if (c.constant) {
      EXPECT_LT(y.AxisMin, lo) << c.values[1];
      EXPECT_GT(y.AxisMax, hi) << c.values[1];
    }
    // Without this bound, a far too wide axis would pass the checks above.
    EXPECT_LE(y.AxisMax - y.AxisMin, c.widest) << c.values[1];
    std::set<std::string> labels;
    for (int i = 0; i <= y.Divisions; ++i) {
      const std::string label = y.LabelText(i);
      EXPECT_NE(s.FindText(label), nullptr) << label;
      EXPECT_EQ(label.find('E') != std::string::npos, c.exponent) << label;
      labels.insert(label);
    }
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(y.Divisions + 1)) << c.values[1];
  }
}

}  // namespace
}  // namespace borx
