/*
 * Checks how a series name settles the vertical axis and the titles of its two charts. Each name
 * goes through KindOf, and the kind through MakeProfileChart with one shared set of deformers, so
 * differences between cases come from the name alone.
 */
#include "app/profilecharts.hpp"

#include <gtest/gtest.h>

#include "platform/cp1252.hpp"
#include "tests/app/helpers.hpp"

namespace borx {
namespace {

TEST(ProfileCharts, TheVerticalAxisFollowsTheKindReadAnywhereInTheName) {
  // The hour term alone reaches 23, beyond the 0 to 1 and -12 to 12 axes, so limits fitted to the
  // data would show.
  const auto d = test::MakeDeformers(8760, 2, [](int j, int k) { return k + (j - 1) % 24; });
  // KTM_ wins over TMP_ when both occur. Case and underscore count: ktm_1 and VEL_KTM fall through
  // to wind.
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
      // W brings the table's UTF-8 titles to the encoding the chart holds; the names are ASCII and
      // need no conversion.
      EXPECT_EQ(y.Title, W(seasonal ? c.seasonalTitle : c.annualTitle)) << c.name;
      EXPECT_EQ(chart->Title,
                (seasonal ? W("Perfil diario por estación ") : "Cilo anual. ") + c.name);
    }
  }
}

}  // namespace
}  // namespace borx
