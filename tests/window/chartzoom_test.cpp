// Exploring a shown chart (#58): the wheel zooms the x axis about the
// pointer, a drag pans, a drag with Shift zooms to the range it covers, a
// double click or Escape goes back to the documented axis, + - and the
// arrows do the same from the keyboard; the zoomed chart is the same
// drawing with the x axis the engine's own scale gives that range, and the
// copy, the saves and the numbers are those shown. A single click, told
// from a double click, names the point under it.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/qt/chartraster.hpp"
#include "report/chartformats.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "window/modelview.hpp"

namespace borx {
namespace {

class ChartZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(file_, test::YearModelText({"VEL_a", "TMP_b"}, 4, 1));
    model_ = std::make_unique<TModeloSintetizadorBORX>(file_);
    view_.SaveFolder = dir_.Path().string() + "/";
    view_.ShowError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
    view_.resize(1200, 600);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    view_.SetModel(model_.get(), file_);
  }
  ChartView& Seasonal() { return *view_.Charts[0]; }
  // A column of the chart's widget at the x value, by the shown layout.
  int ColumnOf(ChartView& c, double x) {
    c.Image();  // drawn, as the screen would have it by now
    const PlotMapping plot = c.Drawn()->Mapping();
    return c.ChartBox().left() +
           static_cast<int>(
               std::lround((plot.Left + (x - plot.XMin) * plot.XScale) / c.LayoutScale()));
  }
  int Middle(ChartView& c) { return c.ChartBox().center().y(); }
  void Wheel(ChartView& c, int column, int steps) {
    c.Image();
    const QPointF at(column, Middle(c));
    QWheelEvent wheel(at, c.mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&c, &wheel);
  }
  void Drag(ChartView& c, int from, int to, Qt::KeyboardModifiers modifiers = {}) {
    c.Image();
    QTest::mousePress(&c, Qt::LeftButton, modifiers, QPoint(from, Middle(c)));
    for (int step = 1; step <= 4; ++step) {
      const QPointF at(from + (to - from) * step / 4, Middle(c));
      QMouseEvent move(QEvent::MouseMove, at, c.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                       modifiers);
      QCoreApplication::sendEvent(&c, &move);
    }
    QTest::mouseRelease(&c, Qt::LeftButton, modifiers, QPoint(to, Middle(c)));
  }
  // The seasonal chart as shown, and a chart drawn as it would be.
  QImage Shown() { return Seasonal().Image(); }
  QImage AsShown(TGrafico& chart) {
    return DrawnForBox(chart, Seasonal().ChartBox().size(), Seasonal().devicePixelRatioF());
  }

  test::TempDir dir_;
  std::string file_ = dir_.File("modelo.txt");
  std::unique_ptr<TModeloSintetizadorBORX> model_;
  ModelView view_;
  std::vector<std::string> errors_;
};

TEST_F(ChartZoom, TheWheelZoomsAboutThePointerADragPansAndEscapeGoesBack) {
  ChartView& c = Seasonal();
  c.Image();
  ASSERT_NE(c.Drawn(), nullptr);
  const QImage documented = Shown();
  EXPECT_FALSE(c.Zoom());
  Wheel(c, ColumnOf(c, 30), 3);
  ASSERT_TRUE(c.Zoom());
  const ChartView::XRange zoomed = *c.Zoom();
  EXPECT_LT(zoomed.To - zoomed.From, 96 * 0.6);
  EXPECT_LT(zoomed.From, 30);
  EXPECT_GT(zoomed.To, 30);
  // About the pointer: 30 keeps its share of the range, up to a pixel.
  EXPECT_NEAR((30 - zoomed.From) / (zoomed.To - zoomed.From), 30.0 / 96, 0.02);
  // The same drawing with the x axis the engine's scale gives the range.
  auto expected = MakeProfileChart(ProfileChart::Seasonal, SeriesKind::Wind, "VEL_a",
                                   ProfileStatistics("VEL_a", model_->Deformers[0]));
  ZoomXAxis(*expected, zoomed.From, zoomed.To);
  EXPECT_EQ(Shown(), AsShown(*expected));
  EXPECT_NE(Shown(), documented);
  EXPECT_EQ(c.Drawn()->XAxis.FixedMin, expected->XAxis.FixedMin);
  EXPECT_EQ(c.Drawn()->XAxis.FixedMax, expected->XAxis.FixedMax);

  // A drag to the left shows later hours, as wide.
  Drag(c, ColumnOf(c, 40), ColumnOf(c, 30));
  ASSERT_TRUE(c.Zoom());
  EXPECT_NEAR(c.Zoom()->From, zoomed.From + 10, 0.5);
  EXPECT_DOUBLE_EQ(c.Zoom()->To - c.Zoom()->From, zoomed.To - zoomed.From);
  // The keys: the arrows pan, - zooms out, + in; Escape goes back.
  const ChartView::XRange panned = *c.Zoom();
  QTest::keyClick(&c, Qt::Key_Left);
  EXPECT_LT(c.Zoom()->From, panned.From);
  QTest::keyClick(&c, Qt::Key_Plus);
  EXPECT_LT(c.Zoom()->To - c.Zoom()->From, panned.To - panned.From);
  QTest::keyClick(&c, Qt::Key_Escape);
  EXPECT_FALSE(c.Zoom());
  EXPECT_EQ(Shown(), documented);
  // Zooming out past the documented range is the documented axis.
  Wheel(c, ColumnOf(c, 50), 1);
  Wheel(c, ColumnOf(c, 50), -5);
  EXPECT_FALSE(c.Zoom());
  // A drag with Shift zooms to the hours it covers; a double click goes back.
  Drag(c, ColumnOf(c, 24), ColumnOf(c, 48), Qt::ShiftModifier);
  ASSERT_TRUE(c.Zoom());
  EXPECT_NEAR(c.Zoom()->From, 24, 0.5);
  EXPECT_NEAR(c.Zoom()->To, 48, 0.5);
  QTest::mouseDClick(&c, Qt::LeftButton, {}, QPoint(ColumnOf(c, 30), Middle(c)));
  EXPECT_FALSE(c.Zoom());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ChartZoom, TheFittedAxisTheSavesAndTheNumbersAreThoseShown) {
  ChartView& c = Seasonal();
  c.SetZoom(ChartView::XRange{26, 31});
  view_.FitAxes->setChecked(true);
  c.Image();
  auto expected = MakeProfileChart(ProfileChart::Seasonal, SeriesKind::Wind, "VEL_a",
                                   ProfileStatistics("VEL_a", model_->Deformers[0]));
  auto all = MakeProfileChart(ProfileChart::Seasonal, SeriesKind::Wind, "VEL_a",
                              ProfileStatistics("VEL_a", model_->Deformers[0]));
  ZoomXAxis(*expected, 26, 31);
  FitYAxisToData(*expected, expected->XAxis.FixedMin, expected->XAxis.FixedMax);
  EXPECT_EQ(c.Drawn()->YAxis.FixedMin, expected->YAxis.FixedMin);
  EXPECT_EQ(c.Drawn()->YAxis.FixedMax, expected->YAxis.FixedMax);
  // Fitted to the hours shown, not to the whole day's.
  FitYAxisToData(*all);
  EXPECT_NE(std::make_pair(expected->YAxis.FixedMin, expected->YAxis.FixedMax),
            std::make_pair(all->YAxis.FixedMin, all->YAxis.FixedMax));

  const std::string png = dir_.File("zoom.png"), csv = dir_.File("zoom.csv");
  view_.SaveChart(ProfileChart::Seasonal, png);
  EXPECT_EQ(test::ReadFile(png),
            ChartBytes(*expected, ProfileChart::Seasonal, OutputFormat::Png, png));
  // The numbers: the rows shown, each as the whole chart's CSV has it.
  view_.SaveChart(ProfileChart::Seasonal, csv);
  const std::string whole =
      ChartBytes(*MakeProfileChart(ProfileChart::Seasonal, SeriesKind::Wind, "VEL_a",
                                   ProfileStatistics("VEL_a", model_->Deformers[0])),
                 ProfileChart::Seasonal, OutputFormat::Csv, csv);
  const std::vector<std::string> rows = test::Split(whole, '\n'),
                                 shown = test::Split(test::ReadFile(csv), '\n');
  const TDAofNReal& x = expected->XSeriesList.front()->Values;
  std::vector<std::string> inRange{rows[0]};
  for (int i = 0; i < x.Length(); ++i)
    if (x[i] >= expected->XAxis.FixedMin && x[i] <= expected->XAxis.FixedMax)
      inRange.push_back(rows[i + 1]);
  EXPECT_GT(inRange.size(), 4u);
  EXPECT_LT(inRange.size(), 20u);
  EXPECT_EQ(shown, inRange);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ChartZoom, ASingleClickNamesThePointADoubleClickDoesNot) {
  ChartView& c = Seasonal();
  std::vector<int> clicked;
  c.PointClicked = [&clicked](int i) { clicked.push_back(i); };
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(ColumnOf(c, 30), Middle(c)));
  EXPECT_TRUE(clicked.empty()) << "not before the double-click interval";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !clicked.empty(); }, 5000));
  EXPECT_EQ(clicked, std::vector<int>{30});
  clicked.clear();
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(ColumnOf(c, 40), Middle(c)));
  QTest::mouseDClick(&c, Qt::LeftButton, {}, QPoint(ColumnOf(c, 40), Middle(c)));
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_TRUE(clicked.empty());
  // Outside the plot a click names nothing.
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_TRUE(clicked.empty());
}

TEST_F(ChartZoom, AClickOpensWhatLiesBehindThePointBesideTheChartsAndEscapeClosesIt) {
  ChartView& c = Seasonal();
  const QRect before = c.geometry();
  EXPECT_FALSE(view_.Detail->isVisible());
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(ColumnOf(c, 30), Middle(c)));
  ASSERT_TRUE(QTest::qWaitFor([this] { return view_.Detail->isVisible(); }, 5000));
  EXPECT_TRUE(view_.Detail->Showing());
  EXPECT_EQ(view_.Detail->Which(), ProfileChart::Seasonal);
  EXPECT_EQ(view_.Detail->Index(), 30);
  // Beside the charts, which make room for it.
  const QRect detail = view_.Detail->geometry();
  for (ChartView* chart : view_.Charts) {
    EXPECT_FALSE(chart->geometry().intersects(detail));
    EXPECT_LE(chart->geometry().right(), detail.left());
  }
  EXPECT_NE(c.geometry(), before);
  // Its caption wraps rather than runs past its edge in a narrow view.
  EXPECT_TRUE(view_.Detail->Caption->wordWrap());
  // The annual chart's day.
  ChartView& annual = *view_.Charts[1];
  annual.Image();
  const PlotMapping plot = annual.Drawn()->Mapping();
  const int column = annual.ChartBox().left() +
                     static_cast<int>((plot.Left + plot.Right) / 2 / annual.LayoutScale());
  QTest::mouseClick(&annual, Qt::LeftButton, {}, QPoint(column, Middle(annual)));
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return view_.Detail->Which() == ProfileChart::Annual; }, 5000));
  EXPECT_EQ(view_.Detail->Index(), *annual.PointAt(QPoint(column, Middle(annual))));
  // Escape closes it; so do its button and another series.
  c.setFocus();
  QTest::keyClick(&c, Qt::Key_Escape);
  EXPECT_FALSE(view_.Detail->isVisible());
  EXPECT_EQ(c.geometry(), before);
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(ColumnOf(c, 10), Middle(c)));
  ASSERT_TRUE(QTest::qWaitFor([this] { return view_.Detail->isVisible(); }, 5000));
  QTest::mouseClick(view_.CloseDetail, Qt::LeftButton);
  EXPECT_FALSE(view_.Detail->isVisible());
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(ColumnOf(c, 10), Middle(c)));
  ASSERT_TRUE(QTest::qWaitFor([this] { return view_.Detail->isVisible(); }, 5000));
  view_.SelectSeries(1);
  EXPECT_FALSE(view_.Detail->isVisible());
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace borx
