#include "profiles/profiles.hpp"

#include <functional>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

TEST(Profiles, SamplesOneToTenEverywhereGiveTheSameThreeValues) {
  // Given in descending order: the deformers sort them.
  const auto d = test::MakeDeformers(8760, 10, [](int, int k) { return 11 - k; });
  for (const char* name : {"VEL_1", "KTM_1"}) {
    const ProfileStatistics st(name, d);
    for (int k = 1; k <= 8760; k += 97) {
      EXPECT_EQ(st.StepMean.Element(k), 5.5);
      EXPECT_EQ(st.StepPE20.Element(k), 8);
      EXPECT_EQ(st.StepPE80.Element(k), 2);
    }
    for (int p = 1; p <= 96; ++p) {
      EXPECT_EQ(st.ProfileMean.Element(p), 5.5) << p;
      EXPECT_EQ(st.ProfilePE20.Element(p), 8);
      EXPECT_EQ(st.ProfilePE80.Element(p), 2);
      EXPECT_EQ(st.HourAxis.Element(p), p - 1);
    }
    for (int day = 1; day <= 365; ++day) {
      EXPECT_EQ(st.AnnualMean.Element(day), 5.5) << name << day;
      EXPECT_EQ(st.AnnualPE20.Element(day), 8);
      EXPECT_EQ(st.AnnualPE80.Element(day), 2);
    }
    EXPECT_EQ(st.MonthAxis.Element(1), 0);
    EXPECT_EQ(st.MonthAxis.Element(365), 364 / 365.0 * 12);
  }
}

TEST(Profiles, SeasonBoundariesFollowTheShiftedYear) {
  // Each step's samples all equal its season under the documented rule,
  // tagged with the hour of day: the profile shows which steps fed a cell.
  auto season = [](int step) {
    if (step <= 1095 || step >= 7666) return 0;
    if (step <= 3285) return 1;
    if (step <= 5475) return 2;
    return 3;
  };
  const auto d =
      test::MakeDeformers(8760, 3, [&](int j, int) { return 100.0 * season(j) + (j - 1) % 24; });
  const ProfileStatistics st("x", d);
  for (int s = 0; s < 4; ++s)
    for (int h = 0; h < 24; ++h)
      EXPECT_NEAR(st.ProfileMean.Element(s * 24 + h + 1), 100.0 * s + h, 1e-9);
  // Steps beyond a year wrap around into the cells but not into the annual cycle.
  const auto longer =
      test::MakeDeformers(8760 + 24, 3, [](int j, int) { return j <= 8760 ? 1.0 : 1e6; });
  const ProfileStatistics st2("x", longer);
  EXPECT_GT(st2.ProfileMean.Element(1), 1.0);  // steps 8761.. are summer again
  EXPECT_EQ(st2.AnnualMean.Element(365), 1.0);
}

TEST(Profiles, ClearnessIndexSeriesGetDailyMaxima) {
  // The value rises through the day: means and maxima differ.
  const auto d = test::MakeDeformers(8760, 2, [](int j, int) { return (j - 1) % 24; });
  const struct {
    const char* name;
    double annual;
  } cases[] = {{"KTM_1", 23},   {"aKTM_b", 23},  {"KTM_TMP_", 23},
               {"TMP_x", 11.5}, {"ktm_1", 11.5}, {"KTM", 11.5}};
  for (const auto& c : cases) {
    const ProfileStatistics st(c.name, d);
    EXPECT_EQ(st.AnnualMean.Element(100), c.annual) << c.name;
    EXPECT_EQ(st.AnnualPE80.Element(1), c.annual) << c.name;
  }
}

TEST(Profiles, SeriesTheReportCannotSummariseAreRefused) {
  const auto shortSeries = test::MakeDeformers(8759, 4, [](int, int k) { return k; });
  EXPECT_THROW_SPANISH(
      ProfileStatistics("KTM_1", shortSeries), Error,
      W("La serie KTM_1: tiene 8759 pasos y el informe necesita al menos 8760 (un año "
        "horario)"));
  auto uneven = test::MakeDeformers(8760, 4, [](int, int k) { return k; });
  uneven.Adopt(4999,
               std::make_unique<Tf_ddp_VectDeMuestras>(std::make_unique<TVectR>(3), nullptr, 0));
  EXPECT_THROW_SPANISH(
      ProfileStatistics("v", uneven), Error,
      W("La serie v: el deformador del paso 5000 tiene 3 muestras y el primero 4"));
}

TEST(Profiles, AMeanBeyondTheDoubleRangeNamesItsSeasonAndHour) {
  // Step 5000 is hour 7 of the winter (the year starts in summer); its
  // samples overflow their own mean, the others only the cell's sum.
  const struct {
    std::function<double(int, int)> sample;
    std::string season;
    int hour;
  } rows[] = {
      {[](int j, int) { return j == 5000 ? 1.7e308 : 1.0; }, "invierno", 7},
      {[](int, int k) { return k == 4 ? 1.7e308 : 1.0; }, "verano", 0},
  };
  for (const auto& row : rows) {
    const auto d = test::MakeDeformers(8760, 4, row.sample);
    try {
      ProfileStatistics("TMP_a", d);
      ADD_FAILURE() << row.season;
    } catch (const FloatError& e) {
      EXPECT_EQ(e.Message(), "seasonal profile: the mean of the samples of season " + row.season +
                                 ", hour " + std::to_string(row.hour) +
                                 " is beyond the double range");
    }
  }
}

}  // namespace
}  // namespace borx
