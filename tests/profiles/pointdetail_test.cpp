/*
 * Compares the detail behind one point of a profile chart with the whole-series statistics, which
 * the tests take as the reference. The first test does so on series of the example model, where
 * the mean, PE20, PE80 and the marks drawn for them must agree bit for bit. The others build
 * deformers from small formulas, so that the expected elements, hours and step counts can be
 * worked out by hand. Points are numbered from 0 throughout, while the statistics' Element counts
 * from 1, and the shift between the two is made where a statistic is read.
 */
#include "profiles/pointdetail.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/recordingsurface.hpp"
#include "model/umodelosintborx.hpp"
#include "numeric/matreal.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// Compared as integers, +0 and -0 differ and a NaN equals itself if its bits are the same;
// comparing the doubles would give the opposite in both cases.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The example model, read once from a copy (its cache is written beside
// the copy).
class ExampleModel : public ::testing::Test {
 protected:
  // Runs once for the suite, before its first test. The directory comes first because the copied
  // file, and the cache beside it, live in it.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    const std::string file = dir_->File("seattle.txt");
    fs::copy_file(BORX_SOURCE_DIR "/examples/seattle.txt", file);
    model_ = std::make_unique<TModeloSintetizadorBORX>(file);
  }
  // The reverse of the order of making: the directory must outlast the model whose file it holds.
  static void TearDownTestSuite() {
    model_.reset();
    dir_.reset();
  }
  // Static because GoogleTest makes a new fixture object for each test; ordinary members would
  // mean reading the model again every time.
  static std::unique_ptr<test::TempDir> dir_;
  static std::unique_ptr<TModeloSintetizadorBORX> model_;
};
std::unique_ptr<test::TempDir> ExampleModel::dir_;
std::unique_ptr<TModeloSintetizadorBORX> ExampleModel::model_;

// The y series of the chart named name.
const TSerieGrafico* SeriesNamed(const TGrafico& chart, const std::string& name) {
  // The first match wins. A missing name gives null, which ExpectMarks asserts against before it
  // uses the series.
  for (const auto& ys : chart.YSeriesList)
    if (ys->Name == name) return ys.get();
  return nullptr;
}

// Each mark of the chart: a series of its name whose every value is the
// point's, bit for bit.
void ExpectMarks(const TGrafico& chart, ProfileChart which, const std::array<double, 3>& point,
                 const std::string& where) {
  // The asserts leave this helper only, so the calling test goes on with its next point. The
  // length is checked first because an empty mark would pass the loop without comparing anything.
  for (int m = 0; m < 3; ++m) {
    const std::string& name = DetailMarkNames(which)[static_cast<std::size_t>(m)];
    const TSerieGrafico* mark = SeriesNamed(chart, name);
    ASSERT_NE(mark, nullptr) << where << " " << name;
    ASSERT_GT(mark->Values.Length(), 0) << where << " " << name;
    for (double v : mark->Values)
      EXPECT_EQ(Bits(v), Bits(point[static_cast<std::size_t>(m)])) << where << " " << name;
  }
}

// The chart's point as the statistics hold it: VE, PE_20%, PE_80%.
std::array<double, 3> ChartPoint(const ProfileStatistics& st, ProfileChart which, int index) {
  // The seasonal arrays have one element for each season and hour, the annual ones one for each
  // day; index counts from 0 in both.
  const bool seasonal = which == ProfileChart::Seasonal;
  return {(seasonal ? st.ProfileMean : st.AnnualMean).Element(index + 1),
          (seasonal ? st.ProfilePE20 : st.AnnualPE20).Element(index + 1),
          (seasonal ? st.ProfilePE80 : st.AnnualPE80).Element(index + 1)};
}

void ExpectPoint(const PointValues& got, const std::array<double, 3>& point,
                 const std::string& where) {
  EXPECT_EQ(Bits(got.Mean), Bits(point[0])) << where;
  EXPECT_EQ(Bits(got.PE20), Bits(point[1])) << where;
  EXPECT_EQ(Bits(got.PE80), Bits(point[2])) << where;
}

// The steps of the season-hour cell as the seasons' ranges of a year give
// them: summer 1..1095 and 7666..8760, autumn 1096..3285, winter
// 3286..5475, spring 5476..7665.
int StepsOfCell(int season, int hour) {
  // Only summer is split by the turn of the year; {0, -1} is an empty range that the loop below
  // passes over.
  const int ranges[4][2][2] = {{{1, 1095}, {7666, 8760}},
                               {{1096, 3285}, {0, -1}},
                               {{3286, 5475}, {0, -1}},
                               {{5476, 7665}, {0, -1}}};
  int n = 0;
  // k counts from 1, so step 1 is hour 0. A season's 2190 steps are 91 days and 6 hours, so the
  // cells are not all equal: in summer, hours 9 to 14 come to 92 steps and the others to 91.
  for (const auto& r : ranges[season])
    for (int k = r[0]; k <= r[1]; ++k) n += (k - 1) % 24 == hour;
  return n;
}

TEST_F(ExampleModel, TheMarksOfWhatLiesBehindAPointAreTheChartsPointBitForBit) {
  const SeriesKind kinds[] = {SeriesKind::ClearnessIndex, SeriesKind::Temperature,
                              SeriesKind::Wind};
  // Each point is season * 24 + hour. 0 and 95 are the ends, 23 and 24 lie on either side of a
  // change of season, and 14 and 15 on either side of a change from 92 steps to 91.
  const int seasonal[] = {0, 5, 12, 14, 15, 23, 24, 37, 50, 61, 72, 95};
  const int annual[] = {0, 1, 100, 181, 200, 364};
  for (SeriesKind kind : kinds) {
    // Takes the first series of the kind. The model must hold one of each, as only a match ends
    // the search.
    int row = 0;
    while (KindOf(model_->SeriesNames[row]) != kind) ++row;
    const std::string& name = model_->SeriesNames[row];
    const TDAOf_ddp_VectDeMuestras& deformers = model_->Deformers[row];
    const ProfileStatistics st(name, deformers);
    const int samples = deformers[0]->Samples->N;
    for (int p : seasonal) {
      const std::string where = name + " seasonal " + std::to_string(p);
      const SeasonalPointDetail d = SeasonalDetail(name, deformers, p);
      const auto point = ChartPoint(st, ProfileChart::Seasonal, p);
      ExpectPoint(d.Point, point, where);
      EXPECT_EQ(d.Season, p / 24) << where;
      EXPECT_EQ(d.Hour, p % 24) << where;
      EXPECT_EQ(d.Steps, StepsOfCell(p / 24, p % 24)) << where;
      EXPECT_EQ(d.Samples, samples) << where;
      ASSERT_EQ(d.Probability.Length(), samples) << where;
      for (int j = 0; j < samples; ++j) {
        // The spread of the steps lies around the averaged curve.
        EXPECT_LE(d.Low[j], d.Curve[j]) << where << " element " << j;
        EXPECT_GE(d.High[j], d.Curve[j]) << where << " element " << j;
      }
      // Made from the series again, not from d, so the marks are checked along the whole way from
      // the deformers to the chart.
      const PointDetailChart c = MakePointDetailChart(ProfileChart::Seasonal, name, deformers, p);
      EXPECT_EQ(c.Steps, d.Steps) << where;
      EXPECT_EQ(c.Samples, samples) << where;
      ExpectMarks(*c.Chart, ProfileChart::Seasonal, point, where);
    }
    for (int day : annual) {
      const std::string where = name + " annual " + std::to_string(day);
      const AnnualPointDetail d = AnnualDetail(name, deformers, day);
      const auto point = ChartPoint(st, ProfileChart::Annual, day);
      ExpectPoint(d.Point, point, where);
      // Only the clearness index has daily maxima as its annual points; the other kinds have daily
      // means.
      EXPECT_EQ(d.Maxima, kind == SeriesKind::ClearnessIndex) << where;
      EXPECT_EQ(d.Day, day + 1) << where;
      EXPECT_EQ(d.Steps, 24) << where;
      EXPECT_EQ(d.Samples, samples) << where;
      ASSERT_EQ(d.StepMean.Length(), 24) << where;
      for (int h = 0; h < 24; ++h) {
        // The step's number in the year, from 1: day 0 at hour 0 is step 1, day 364 at hour 23 is
        // step 8760.
        const int k = day * 24 + h + 1;
        EXPECT_EQ(Bits(d.StepMean[h]), Bits(st.StepMean.Element(k))) << where << " hour " << h;
        EXPECT_EQ(Bits(d.StepPE20[h]), Bits(st.StepPE20.Element(k))) << where << " hour " << h;
        EXPECT_EQ(Bits(d.StepPE80[h]), Bits(st.StepPE80.Element(k))) << where << " hour " << h;
      }
      const PointDetailChart c = MakePointDetailChart(ProfileChart::Annual, name, deformers, day);
      EXPECT_EQ(c.Steps, 24) << where;
      ExpectMarks(*c.Chart, ProfileChart::Annual, point, where);
    }
  }
}

// Two kinds of day that lie 100 apart make an average curve that can be told from either of them.
TEST(PointDetail, ASeasonalPointIsItsAveragedCurveAgainstTheProbabilityOfBeingExceeded) {
  // Samples 1..10 at every step, raised by 100 on odd days: each cell's
  // steps are half low and half high.
  const auto d = test::MakeDeformers(
      8760, 10, [](int j, int k) { return k + ((j - 1) / 24 % 2 == 1 ? 100 : 0); });
  const ProfileStatistics st("VIENTO_x", d);
  for (int p : {0, 30, 95}) {
    const SeasonalPointDetail detail = SeasonalDetail("VIENTO_x", d, p);
    ASSERT_EQ(detail.Probability.Length(), 10);
    for (int j = 0; j < 10; ++j) {
      // Element 10 - j, exceeded with probability j / 10.
      EXPECT_DOUBLE_EQ(detail.Probability[j], j / 10.0) << p;
      // Element 10 - j is 10 - j on a low day and 110 - j on a raised one. For j = 2 these are 8
      // and 108, and the averaged curve must lie strictly between.
      EXPECT_EQ(detail.Low[j], 10 - j) << p;
      EXPECT_EQ(detail.High[j], 110 - j) << p;
      EXPECT_GT(detail.Curve[j], detail.Low[j]) << p;
      EXPECT_LT(detail.Curve[j], detail.High[j]) << p;
    }
    // The values exceeded with probability 20 % and 80 %: elements 8 and 2.
    EXPECT_EQ(detail.Point.PE20, detail.Curve[2]) << p;
    EXPECT_EQ(detail.Point.PE80, detail.Curve[8]) << p;
    EXPECT_EQ(detail.Point.Mean, st.ProfileMean.Element(p + 1)) << p;
  }
}

// The series' name decides its kind, so the same samples are read once as daily maxima and twice
// as daily means.
TEST(PointDetail, AnAnnualPointMarksTheDailyMaximumAtItsHourOrTheDailyMeanAcrossTheDay) {
  // The steps' samples peak at hour 13; on day 3 the 20 % value alone
  // peaks at hour 9.
  const auto d = test::MakeDeformers(8760, 10, [](int j, int k) {
    const int hour = (j - 1) % 24, day = (j - 1) / 24;
    // Elements 8 to 10 become 0.9 here. The 20 % value, element 8, then beats the 0.58 of hour 13,
    // but the mean is only 0.361 against 0.555 and the 80 % value 0.11 against 0.52, so those two
    // still peak at hour 13.
    if (day == 2 && hour == 9 && k >= 8) return 0.9;
    return (k + (hour == 13 ? 50 : hour)) / 100.0;
  });
  for (const char* name : {"KTM_a", "TMP_a", "VIENTO_a"}) {
    const bool maxima = KindOf(name) == SeriesKind::ClearnessIndex;
    for (int day : {0, 2}) {
      const AnnualPointDetail detail = AnnualDetail(name, d, day);
      EXPECT_EQ(detail.Maxima, maxima) << name;
      const auto chart = MakeAnnualDetailChart(detail, KindOf(name), name);
      const auto& names = DetailMarkNames(ProfileChart::Annual);
      for (int m = 0; m < 3; ++m) {
        const TSerieGrafico* mark = SeriesNamed(*chart, names[static_cast<std::size_t>(m)]);
        ASSERT_NE(mark, nullptr) << name;
        ASSERT_NE(mark->XSeries, nullptr) << name;
        // m == 1 is the 20 % value, and day 2, counted from 0, is the day with the altered hour 9.
        const int hour = m == 1 && day == 2 ? 9 : 13;
        if (maxima) {
          EXPECT_EQ(detail.MaximumHour[static_cast<std::size_t>(m)], hour) << name << m;
          EXPECT_EQ(mark->XSeries->Values, TDAofNReal({static_cast<double>(hour)})) << name;
        } else {
          // A daily mean belongs to no single hour, so its mark runs from the first hour to the
          // last.
          EXPECT_EQ(mark->XSeries->Values, TDAofNReal({0, 23})) << name;
        }
      }
      EXPECT_EQ(SeriesNamed(*chart, "VE")->XSeries->Values.Length(), 24) << name;
    }
  }
}

TEST(PointDetail, TheChartsAxesHoldEveryValueAndTheDrawingSucceeds) {
  // The values run from 0.01 to 6.24, and j % 7 moves whole steps by far more than the samples
  // within a step differ.
  const auto d = test::MakeDeformers(8760, 24, [](int j, int k) { return k * 0.01 + (j % 7); });
  for (const char* name : {"KTM_a", "TMP_a", "VIENTO_a"})
    for (ProfileChart which : kProfileCharts) {
      // Kept in a variable because the chart reference below is valid only as long as c holds the
      // chart.
      PointDetailChart c = MakePointDetailChart(which, name, d, 3);
      TGrafico& chart = *c.Chart;
      EXPECT_FALSE(OutsideAxis(chart, which).has_value()) << name;
      // The x axis over its whole domain in the engine's divisions:
      // probabilities 0..1 in tenths, hours 0..24 in twos.
      const bool seasonal = which == ProfileChart::Seasonal;
      const TEjeGrafico& x = chart.XAxis;
      EXPECT_EQ(x.FixedMin, 0) << name;
      EXPECT_EQ(x.FixedMax, seasonal ? 1 : 24) << name;
      EXPECT_EQ(x.FixedDivisions, seasonal ? 10 : 12) << name;
      // Divisions of 0.1 need one decimal, divisions of two hours none.
      EXPECT_EQ(x.Digits, seasonal ? 1 : 0) << name;
      // Both details take the seasonal title, the annual one too, since it shows the hours of a
      // single day and not one value for each day.
      EXPECT_EQ(chart.YAxis.Title, YAxisTitle(ProfileChart::Seasonal, KindOf(name))) << name;
      RecordingSurface surface;
      EXPECT_NO_THROW(chart.Draw(surface, kProfileChartWidth, kProfileChartHeight)) << name;
    }
}

// The indices are the nearest ones outside each end: four seasons of 24 hours give points 0 to 95,
// and 365 days give 0 to 364.
TEST(PointDetail, APointTheChartDoesNotHaveOrASeriesTheReportRefusesIsRefused) {
  const auto year = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  const struct {
    ProfileChart which;
    int index;
    const char* english;
    const char* spanish;
  } cases[] = {
      {ProfileChart::Seasonal, -1,
       "The series S: has no point -1 in its seasonal profile, whose points are numbered 0 to 95",
       "La serie S: no tiene el punto -1 en su perfil estacional, cuyos puntos van del 0 al 95"},
      {ProfileChart::Seasonal, 96,
       "The series S: has no point 96 in its seasonal profile, whose points are numbered 0 to 95",
       "La serie S: no tiene el punto 96 en su perfil estacional, cuyos puntos van del 0 al 95"},
      {ProfileChart::Annual, -1,
       "The series S: has no point -1 in its annual cycle, whose points are numbered 0 to 364",
       "La serie S: no tiene el punto -1 en su ciclo anual, cuyos puntos van del 0 al 364"},
      {ProfileChart::Annual, 365,
       "The series S: has no point 365 in its annual cycle, whose points are numbered 0 to 364",
       "La serie S: no tiene el punto 365 en su ciclo anual, cuyos puntos van del 0 al 364"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW_MSG(MakePointDetailChart(c.which, "S", year, c.index), RangeError, c.english);
    // The call is made again because the message is checked once in each language.
    EXPECT_THROW_SPANISH(MakePointDetailChart(c.which, "S", year, c.index), RangeError, c.spanish);
  }
  // Point 0 exists in both charts, so only the length of the series can be the reason for the
  // refusal.
  const auto shortSeries = test::MakeDeformers(100, 3, [](int, int k) { return k; });
  for (ProfileChart which : kProfileCharts)
    EXPECT_THROW_MSG(MakePointDetailChart(which, "S", shortSeries, 0), Error,
                     "The series S: has 100 steps and the report needs at least 8760 (an hourly "
                     "year)");
}

}  // namespace
}  // namespace borx
