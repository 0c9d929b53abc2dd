// The charts of the window's view drawn for the screen (#36): at the size
// and device pixel ratio they are shown, the values under the mouse from
// that drawing's layout, and the right click's copy and saves of the
// files' 1200 x 600 chart and its numbers. ctest runs the drawing and the
// tip again with QT_SCALE_FACTOR=2.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/qt/chartraster.hpp"
#include "chart/qt/measuringsurface.hpp"
#include "chart/recordingsurface.hpp"
#include "platform/numtext.hpp"
#include "report/report.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "window/modelview.hpp"

namespace borx {
namespace {

// The ratio the run asks the toolkit for (ctest's second run sets 2).
double ExpectedRatio() {
  const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
  return factor.isEmpty() ? 1.0 : factor.toDouble();
}

QString Number(double v) {
  return QString::fromStdString(FloatToText(v, FloatFormat::General, 4, 0));
}

// The tip's text for point i of a profile chart, from the statistics.
QString TipOf(ProfileChart which, const ProfileStatistics& st, int i, const QString& unit) {
  const bool seasonal = which == ProfileChart::Seasonal;
  static const char* const seasons[] = {"Verano", "Otoño", "Invierno", "Primavera"};
  QString text = seasonal ? QString("%1, hora %2").arg(seasons[i / 24]).arg(i % 24)
                          : QString("Día %1").arg(i + 1);
  const TVectR* const ys[] = {seasonal ? &st.ProfileMean : &st.AnnualMean,
                              seasonal ? &st.ProfilePE20 : &st.AnnualPE20,
                              seasonal ? &st.ProfilePE80 : &st.AnnualPE80};
  const char* const names[] = {"VE", "PE_20%", "PE_80%"};
  for (int k = 0; k < 3; ++k)
    text += QString("\n%1: %2 %3").arg(names[k], Number(ys[k]->Element(i + 1)), unit);
  return text;
}

void MoveTo(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

TEST(ViewLayout, TheChartsAreFromThreeToTwoToThreeToOneAndAsLargeAsTheirBoxAllows) {
  struct Case {
    QSize box;
    bool beside;
  } const cases[] = {
      {{837, 246}, true},    // the window at its documented size
      {{1516, 600}, true},   // the window at 1580 x 950
      {{1856, 900}, false},  // maximised on a full-HD screen: larger one above the other
      {{584, 195}, true},    // the smallest window
      {{500, 900}, false},   // tall and narrow: one above the other
      {{2000, 150}, true},   // wide and low: 3:1, centred
  };
  for (const Case& c : cases) {
    const auto charts = ArrangeCharts(c.box);
    const QRect& a = charts[0];
    const QRect& b = charts[1];
    const QRect box(QPoint(0, 0), c.box);
    const std::string what = std::to_string(c.box.width()) + " x " + std::to_string(c.box.height());
    for (const QRect& r : {a, b}) {
      EXPECT_LE(2 * r.width(), 6 * r.height() + 2) << what;  // at most 3:1
      EXPECT_GE(2 * r.width() + 3, 3 * r.height()) << what;  // at least 3:2
      EXPECT_TRUE(box.contains(r)) << what;
    }
    EXPECT_EQ(a.size(), b.size()) << what;
    EXPECT_FALSE(a.intersects(b)) << what;
    EXPECT_EQ(b.top() == a.top(), c.beside) << what;
    EXPECT_EQ(ChartsHeight(c.box), c.beside ? a.height() : b.bottom() + 1) << what;
    // No room left: the charts fill the width or the height, or keep 3:2.
    const int across = c.beside ? a.width() + b.width() : a.width();
    const int down = c.beside ? a.height() : a.height() + b.height();
    const bool threeToTwo = 2 * a.width() <= 3 * a.height() + 3;
    EXPECT_TRUE(across + 10 >= c.box.width() || down + 10 >= c.box.height() || threeToTwo) << what;
  }
}

TEST(ViewLayout, ThePartBelowTheChartsGetsWhatTheyCannotUseAndFoldsWhenTheyNeedItsRoom) {
  constexpr int handle = 5, least = 50;
  struct Case {
    QSize view;
    int wanted, chartsAtLeast;
    int below;  // -1: what the charts leave of the room beside the wanted height
  } const cases[] = {
      {{837, 352}, 100, 0, -1},   // the first size
      {{1516, 714}, 100, 0, -1},  // 1580 x 950: the charts stop at 3:2
      {{837, 352}, 0, 0, 0},      // folded by the user
      {{584, 200}, 100, 180, 0},  // the smallest window: the charts take it
      {{584, 290}, 60, 180, -1},  // higher: both
      {{837, 352}, 300, 0, -1},   // a split moved far up: the user chose it
  };
  for (const Case& c : cases) {
    const int below = BelowHeight(c.view, c.wanted, least, c.chartsAtLeast, handle);
    const std::string what = std::to_string(c.view.width()) + " x " +
                             std::to_string(c.view.height()) + " " + std::to_string(c.wanted);
    const int charts = c.view.height() - handle - below;
    if (c.below == 0) {
      EXPECT_EQ(below, 0) << what;
      continue;
    }
    EXPECT_GE(below, std::min(c.wanted, c.view.height() - handle - c.chartsAtLeast)) << what;
    EXPECT_GE(below, least) << what;
    EXPECT_GE(charts, c.chartsAtLeast) << what;
    // The charts use all of their part.
    EXPECT_EQ(ChartsHeight(QSize(c.view.width(), charts)), charts) << what;
  }
  // At 1580 x 950 the charts take more than half the client area's height.
  const int below = BelowHeight({1516, 714}, 100, least, 0, handle);
  EXPECT_GE(2 * (714 - handle - below), 925);
}

class ShownCharts : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(file_, test::YearModelText({"KTM_a", "TMP_b", "VEL_c"}, 4));
    model_ = std::make_unique<TModeloSintetizadorBORX>(file_);
    view_.SaveFolder = dir_.Path().string() + "/";
    view_.ShowError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
    view_.resize(837, 352);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    view_.SetModel(model_.get(), file_);
  }
  void Resize(QSize size) {
    view_.resize(size);
    QTest::qWait(0);
    ASSERT_EQ(view_.size(), size);
  }
  const std::string& Name(int row) const { return model_->SeriesNames[row]; }
  ProfileStatistics Statistics(int row) const {
    return ProfileStatistics(Name(row), model_->Deformers[row]);
  }
  // The chart of the series as its files have it.
  std::unique_ptr<TGrafico> FileChart(int row, ProfileChart which, bool fit) const {
    const ProfileStatistics st = Statistics(row);
    auto chart = MakeProfileChart(which, KindOf(Name(row)), Name(row), st);
    if (fit) FitYAxisToData(*chart);
    return chart;
  }

  test::TempDir dir_;
  std::string file_ = dir_.File("modelo.txt");
  std::unique_ptr<TModeloSintetizadorBORX> model_;
  ModelView view_;
  std::vector<std::string> errors_;
};

TEST_F(ShownCharts, EachIsADrawAtItsSizeAndTheScreensRatioPaintedAsIs) {
  for (const QSize size : {QSize(837, 352), QSize(1500, 800)}) {
    Resize(size);
    for (int row : {0, 2}) {
      view_.SelectSeries(row);
      for (ChartView* c : view_.Charts) {
        const QRect box = c->ChartBox();
        const double ratio = c->devicePixelRatioF();
        EXPECT_EQ(ratio, ExpectedRatio());
        // The chart takes its whole widget, from 3:2 to 3:1 (#57).
        EXPECT_EQ(box, c->rect()) << size.width();
        EXPECT_LE(3 * box.height(), 2 * box.width() + 2) << size.width();
        EXPECT_GE(3 * box.height(), box.width() - 2) << size.width();
        const QImage& shown = c->Image();
        EXPECT_EQ(shown.size(), box.size() * ratio) << size.width();
        EXPECT_EQ(shown.devicePixelRatio(), ratio) << size.width();
        auto chart = FileChart(row, c->Which(), false);
        // A small box shows the smallest layout scaled down to it, or a
        // larger one where its texts need more room (#57).
        const double scale = c->LayoutScale();
        EXPECT_EQ(scale, FittingLayoutScale(*chart, box.size())) << size.width();
        if (size.width() < 1000) {
          EXPECT_GT(scale, 1);
        }
        const QImage drawn = scale == 1 ? Render(*chart, box.width(), box.height(), ratio)
                                        : DrawnForBox(*chart, box.size(), ratio);
        EXPECT_EQ(shown, drawn) << size.width() << ", row " << row;
        // Painted one image pixel to one device pixel.
        EXPECT_EQ(c->grab().toImage().convertToFormat(QImage::Format_RGB32), shown)
            << size.width() << ", row " << row;
      }
    }
  }
}

TEST_F(ShownCharts, TheTipShowsTheValuesUnderTheMouseFromTheLayoutShown) {
  Resize(QSize(1200, 700));
  struct Case {
    int row;
    ProfileChart which;
    int point;
    QString unit;
  } const cases[] = {
      {0, ProfileChart::Seasonal, 0, "p.u."}, {0, ProfileChart::Seasonal, 30, "p.u."},
      {1, ProfileChart::Seasonal, 95, "°C"},  {2, ProfileChart::Annual, 0, "m/s"},
      {2, ProfileChart::Annual, 180, "m/s"},  {1, ProfileChart::Annual, 364, "°C"},
  };
  for (const Case& c : cases) {
    view_.SelectSeries(c.row);
    ChartView* chart = view_.Charts[c.which == ProfileChart::Seasonal ? 0 : 1];
    chart->repaint();
    const TGrafico* drawn = chart->Drawn();
    ASSERT_NE(drawn, nullptr);
    // The layout's pixels, in the widget's.
    const double scale = chart->LayoutScale();
    const auto at = [&](int layoutX, int layoutY) {
      return chart->ChartBox().topLeft() + QPoint(static_cast<int>(std::lround(layoutX / scale)),
                                                  static_cast<int>(std::lround(layoutY / scale)));
    };
    const int x = drawn->XToPixel(drawn->XSeriesList.front()->Values[c.point]);
    const int y = (drawn->PlotTop + drawn->PlotBottom) / 2;
    MoveTo(chart, at(x, y));
    EXPECT_TRUE(chart->Tip->isVisible()) << c.point;
    EXPECT_EQ(chart->Tip->text(), TipOf(c.which, Statistics(c.row), c.point, c.unit));
    EXPECT_EQ(chart->Tip->windowTitle(), chart->Tip->text());
    // Over the chart, near the pointer.
    const QRect onScreen(chart->mapToGlobal(QPoint(0, 0)), chart->size());
    EXPECT_TRUE(onScreen.intersects(chart->Tip->geometry())) << c.point;
    // Outside the plot there is nothing to say.
    MoveTo(chart, at(drawn->PlotLeft - 4, y));
    EXPECT_FALSE(chart->Tip->isVisible()) << c.point;
  }
  MoveTo(view_.Charts[0], view_.Charts[0]->rect().center());
  ASSERT_TRUE(view_.Charts[0]->Tip->isVisible());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view_.Charts[0], &leave);
  EXPECT_FALSE(view_.Charts[0]->Tip->isVisible());
}

TEST_F(ShownCharts, ARightClickCopiesOrSavesTheFilesChartAndItsNumbers) {
  Resize(QSize(900, 400));
  view_.SelectSeries(1);
  // The numbers as `report --csv` writes them.
  const std::string reported = dir_.File("informe") + "/";
  ReportSettings options;
  options.Folder = reported;
  options.Formats = {OutputFormat::Csv};
  std::filesystem::create_directory(reported);
  ExportProfiles(Name(1), model_->Deformers[1], options);

  std::optional<std::string> target;
  view_.SaveDialog = [&](ProfileChart) { return target; };
  view_.SaveNumbersDialog = [&](ProfileChart) { return target; };
  for (ChartView* c : view_.Charts) {
    const ProfileChart which = c->Which();
    c->repaint();
    QContextMenuEvent click(QContextMenuEvent::Mouse, c->rect().center(),
                            c->mapToGlobal(c->rect().center()));
    QCoreApplication::sendEvent(c, &click);
    EXPECT_TRUE(c->Menu->isVisible());
    EXPECT_EQ(c->Menu->actions(),
              (QList<QAction*>{c->CopyAction, c->SaveAction, c->SaveNumbersAction}));
    c->Menu->hide();

    for (bool fit : {false, true}) {
      view_.FitAxes->setChecked(fit);
      c->CopyAction->trigger();
      EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                Render(*FileChart(1, which, fit), 1200, 600))
          << fit;
      target = dir_.File(fit ? "ajustado.png" : "fijo.png");
      c->SaveAction->trigger();
      EXPECT_EQ(QImage(QString::fromStdString(*target)).convertToFormat(QImage::Format_RGB32),
                Render(*FileChart(1, which, fit), 1200, 600))
          << fit;
      const std::string csv =
          test::ReadFile(ChartFile(reported, which, Name(1), OutputFormat::Csv));
      ASSERT_FALSE(csv.empty());
      target = dir_.File(fit ? "ajustado.csv" : "fijo.csv");
      c->SaveNumbersAction->trigger();
      EXPECT_EQ(test::ReadFile(*target), csv) << fit;
      // "Guardar como..." takes a .csv name too.
      target = dir_.File("guardar.csv");
      view_.SaveMenu->actions()[which == ProfileChart::Seasonal ? 0 : 1]->trigger();
      EXPECT_EQ(test::ReadFile(*target), csv) << fit;
    }
  }
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
}

// #57: every text of a shown chart (titles, axis titles, labels, legend)
// lies whole inside its box at every size the window gives a chart, by the
// recording surface's measure and by the chart font's. The smallest layout
// alone cut the annual clearness-index chart's y title at both ends.
TEST(ChartTexts, EveryTextOfAShownChartLiesWholeInsideItsBox) {
  const auto deformers = test::MakeDeformers(
      kHoursPerYear, 3, [](int step, int k) { return k * 0.1 + step % 24 * 0.02; });
  // A short name, and one as long as a held-out site's.
  const std::string names[] = {"KTM", "VEL_Estacion_Aeropuerto_Internacional_Norte_100m"};
  // Chart boxes from the smallest window to a large one.
  const QSize boxes[] = {{120, 60}, {180, 90}, {290, 145}, {420, 210}, {760, 380}};
  for (const SeriesKind kind :
       {SeriesKind::ClearnessIndex, SeriesKind::Temperature, SeriesKind::Wind})
    for (const std::string& name : names) {
      const ProfileStatistics st(name, deformers);
      for (const ProfileChart which : kProfileCharts)
        for (const QSize box : boxes)
          for (const double ratio : {1.0, 2.0}) {
            auto chart = MakeProfileChart(which, kind, name, st);
            double scale = 0;
            const QImage image = DrawnForBox(*chart, box, ratio, &scale);
            const std::string what = name + " " + std::to_string(static_cast<int>(kind)) + " " +
                                     std::to_string(static_cast<int>(which)) + " " +
                                     std::to_string(box.width()) + " x" + std::to_string(ratio);
            EXPECT_EQ(image.size(), QSize(static_cast<int>(std::ceil(box.width() * ratio)),
                                          static_cast<int>(std::ceil(box.height() * ratio))))
                << what;
            EXPECT_GE(scale, LayoutScale(box)) << what;
            const int w = static_cast<int>(std::lround(box.width() * scale));
            const int h = static_cast<int>(std::lround(box.height() * scale));
            RecordingSurface recorded;
            chart->Draw(recorded, w, h);
            EXPECT_TRUE(AllInside(recorded.TextBoxes(), w, h)) << what;
            MeasuringSurface measured;
            chart->Draw(measured, w, h);
            EXPECT_TRUE(AllInside(measured.TextBoxes(), w, h)) << what;
            // Every text was measured, none left out.
            EXPECT_EQ(measured.TextBoxes().size(), recorded.TextBoxes().size()) << what;
          }
    }
  // The fault mended: the smallest layout cuts that title.
  const ProfileStatistics st("KTM", deformers);
  auto chart = MakeProfileChart(ProfileChart::Annual, SeriesKind::ClearnessIndex, "KTM", st);
  MeasuringSurface measured;
  chart->Draw(measured, 640, 320);
  EXPECT_FALSE(AllInside(measured.TextBoxes(), 640, 320));
}

TEST(ChartTip, TheValuesOfThePointNearestThePointerInARecordedLayout) {
  const auto deformers =
      test::MakeDeformers(kHoursPerYear, 3, [](int step, int k) { return k + step % 24 * 0.5; });
  const ProfileStatistics st("VEL_x", deformers);
  for (const ProfileChart which : kProfileCharts) {
    auto chart = MakeProfileChart(which, SeriesKind::Wind, "VEL_x", st);
    RecordingSurface surface;
    chart->Draw(surface, 640, 320);
    const TGrafico& d = *chart;
    const int last = which == ProfileChart::Seasonal ? 95 : 364;
    const int y = (d.PlotTop + d.PlotBottom) / 2;
    const auto at = [&](int i) { return d.XToPixel(d.XSeriesList.front()->Values[i]); };
    struct Case {
      int x, y, point;  // point -1: no tip
    };
    std::vector<Case> cases = {
        {d.PlotLeft, y, 0},
        {d.PlotLeft, d.PlotTop, 0},
        {d.PlotRight, d.PlotBottom, last},
        {at(30), y, 30},
        {d.PlotLeft - 1, y, -1},
        {d.PlotRight + 1, y, -1},
        {at(30), d.PlotTop - 1, -1},
        {at(30), d.PlotBottom + 1, -1},
    };
    // A pixel off a point is still nearest to it where the points lie apart.
    if (at(31) - at(30) >= 3) cases.insert(cases.end(), {{at(30) + 1, y, 30}, {at(31) - 1, y, 31}});
    for (const Case& c : cases) {
      const QString tip = ValuesAt(d, which, SeriesKind::Wind, c.x, c.y);
      EXPECT_EQ(tip, c.point < 0 ? QString() : TipOf(which, st, c.point, "m/s"))
          << static_cast<int>(which) << " at " << c.x << ", " << c.y;
    }
  }
}

}  // namespace
}  // namespace borx
