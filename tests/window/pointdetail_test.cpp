// What lies behind a point of a profile chart (#58), as the window shows
// it: the chart drawn for the screen with the marks of the point, and the
// line counting its steps and samples.
#include "window/pointdetail.hpp"

#include <QMouseEvent>
#include <QTest>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "model/umodelosintborx.hpp"
#include "profiles/pointdetail.hpp"
#include "profiles/profiles.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

const TSerieGrafico* SeriesNamed(const TGrafico& chart, const std::string& name) {
  for (const auto& ys : chart.YSeriesList)
    if (ys->Name == name) return ys.get();
  return nullptr;
}

TEST(PointDetailView, ShowsThePointsMarksAndCountsForEachKindOfSeriesOfTheExample) {
  test::TempDir dir;
  const std::string file = dir.File("seattle.txt");
  fs::copy_file(BORX_SOURCE_DIR "/examples/seattle.txt", file);
  const TModeloSintetizadorBORX model(file);
  ASSERT_EQ(model.SeriesCount, 3);

  PointDetailView view;
  view.resize(600, 360);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Summer, hour 10 has 92 steps (46 in each part of the season), summer
  // hour 20 and spring hour 10 have 91 (spring's extra steps are its hours
  // 3 to 8).
  const struct {
    ProfileChart which;
    int index;
    const char* caption;
  } points[] = {
      {ProfileChart::Seasonal, 10, "92 pasos de 24 muestras cada uno"},
      {ProfileChart::Seasonal, 20, "91 pasos de 24 muestras cada uno"},
      {ProfileChart::Seasonal, 82, "91 pasos de 24 muestras cada uno"},
      {ProfileChart::Annual, 0, "24 pasos de 24 muestras cada uno"},
      {ProfileChart::Annual, 180, "24 pasos de 24 muestras cada uno"},
  };
  for (int row = 0; row < model.SeriesCount; ++row) {
    const std::string& name = model.SeriesNames[row];
    const ProfileStatistics st(name, model.Deformers[row]);
    for (const auto& p : points) {
      const bool seasonal = p.which == ProfileChart::Seasonal;
      const std::string where =
          name + (seasonal ? " seasonal " : " annual ") + std::to_string(p.index);
      ASSERT_TRUE(view.Show(name, model.Deformers[row], p.which, p.index)) << where;
      EXPECT_TRUE(view.Showing());
      EXPECT_EQ(view.Which(), p.which);
      EXPECT_EQ(view.Index(), p.index);
      EXPECT_EQ(view.Caption->text(), QString::fromUtf8(p.caption)) << where;
      ASSERT_FALSE(view.Chart->Image().isNull()) << where;
      const TGrafico* shown = view.Chart->Drawn();
      ASSERT_NE(shown, nullptr) << where;
      const double point[] = {(seasonal ? st.ProfileMean : st.AnnualMean).Element(p.index + 1),
                              (seasonal ? st.ProfilePE20 : st.AnnualPE20).Element(p.index + 1),
                              (seasonal ? st.ProfilePE80 : st.AnnualPE80).Element(p.index + 1)};
      for (int m = 0; m < 3; ++m) {
        const std::string& mark = DetailMarkNames(p.which)[static_cast<std::size_t>(m)];
        const TSerieGrafico* s = SeriesNamed(*shown, mark);
        ASSERT_NE(s, nullptr) << where << " " << mark;
        ASSERT_GT(s->Values.Length(), 0) << where << " " << mark;
        for (double v : s->Values) EXPECT_EQ(Bits(v), Bits(point[m])) << where << " " << mark;
      }
    }
  }

  // The profile charts' tip does not open over it.
  const QPoint middle = view.Chart->rect().center();
  QMouseEvent move(QEvent::MouseMove, QPointF(middle), QPointF(view.Chart->mapToGlobal(middle)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.Chart, &move);
  EXPECT_FALSE(view.Chart->Tip->isVisible());

  // A point the chart does not have: its words in the chart's place.
  EXPECT_FALSE(view.Show(model.SeriesNames[0], model.Deformers[0], ProfileChart::Annual, 365));
  EXPECT_FALSE(view.Showing());
  EXPECT_TRUE(view.Chart->Image().isNull());
  EXPECT_EQ(view.Chart->Text(),
            QString::fromStdString("La serie " + model.SeriesNames[0] +
                                   ": no tiene el punto 365 en su ciclo anual, cuyos puntos van "
                                   "del 0 al 364"));
  EXPECT_TRUE(view.Caption->text().isEmpty());

  ASSERT_TRUE(view.Show(model.SeriesNames[0], model.Deformers[0], ProfileChart::Seasonal, 0));
  view.Clear();
  EXPECT_FALSE(view.Showing());
  EXPECT_TRUE(view.Chart->Image().isNull());
  EXPECT_TRUE(view.Chart->Text().isEmpty());
  EXPECT_TRUE(view.Caption->text().isEmpty());
}

}  // namespace
}  // namespace borx
