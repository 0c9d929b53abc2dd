// The raster of a chart and SaveAsJpeg, on real files.
#include "chart/qt/chartraster.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"
#include "tests/chart/qt/testcharts.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

using test::ReportChart;

// Within tol of the colour on every channel (JPEG is lossy).
bool Near(QRgb p, TColor c, int tol) {
  // Each channel is compared by itself, so all three may be off by tol at once. Alpha is not
  // looked at.
  return std::abs(qRed(p) - RedOf(c)) <= tol && std::abs(qGreen(p) - GreenOf(c)) <= tol &&
         std::abs(qBlue(p) - BlueOf(c)) <= tol;
}

// Lists subfolders too, but not their contents. The order is not specified, so the tests compare
// with one name or none, which also shows up leftover temporary files.
std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(ChartRaster, AChartForAScreenIsLaidOutInDeviceIndependentPixels) {
  auto plain = ReportChart("Perfil");
  const QImage one = Render(*plain, 500, 250);
  EXPECT_EQ(one.devicePixelRatio(), 1.0);
  for (const double ratio : {1.5, 2.0, 3.0}) {
    auto chart = ReportChart("Perfil");
    // A fresh chart for each ratio, so its layout comes from this drawing alone.
    const QImage image = Render(*chart, 500, 250, ratio);
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    // At ratio 1.5 the image has 750 x 375 pixels, while the chart's own layout numbers stay those
    // of 500 x 250.
    EXPECT_EQ(image.size(), QSize(static_cast<int>(std::ceil(500 * ratio)),
                                  static_cast<int>(std::ceil(250 * ratio))));
    // The text measures the same, so the layout is that of ratio 1.
    EXPECT_EQ((std::array{chart->PlotLeft, chart->PlotTop, chart->PlotRight, chart->PlotBottom}),
              (std::array{plain->PlotLeft, plain->PlotTop, plain->PlotRight, plain->PlotBottom}))
        << ratio;
    EXPECT_EQ(chart->HGap, plain->HGap) << ratio;
    // The plot's frame where ratio 1 has it, in device pixels (within the
    // painter's rounding).
    const int frame = static_cast<int>(plain->PlotLeft * ratio);
    const int row = static_cast<int>((plain->PlotTop + plain->PlotBottom) / 2 * ratio);
    // The mask drops the alpha byte, so only the colour decides.
    const auto black = [&](int x) { return (image.pixel(x, row) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(black(frame - 1) || black(frame) || black(frame + 1)) << ratio;
    // Three pixels outside the frame must not be black, or the check above would also pass on an
    // area that is black all over.
    EXPECT_FALSE(black(frame - 3)) << ratio;
  }
  // The same chart at ratio 1 with and without the argument.
  auto again = ReportChart("Perfil");
  EXPECT_EQ(Render(*again, 500, 250, 1.0), one);
  // A ratio of zero would give an image without pixels and is refused.
  EXPECT_THROW(Render(*again, 500, 250, 0), RangeError);
}

TEST(JpegExport, WritesAJpegOfTheRequestedSize) {
  test::TempDir dir;
  const std::string file = dir.File("chart.jpg");
  auto chart = ReportChart("t");
  SaveAsJpeg(*chart, file, 1200, 600, 100);
  QImageReader reader(QString::fromStdString(file));
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 1200);
  EXPECT_EQ(image.height(), 600);
  // White background, the unpainted last row and column included; black frame.
  EXPECT_TRUE(Near(image.pixel(1, 1), clWhite, 8));
  EXPECT_TRUE(Near(image.pixel(1199, 599), clWhite, 8));
  // SaveAsJpeg leaves the layout of its drawing in the chart, so the chart can tell where its
  // frame and line lie in the file.
  const int midY = (chart->PlotTop + chart->PlotBottom) / 2;
  EXPECT_TRUE(Near(image.pixel(chart->PlotLeft, midY), clBlack, 60));
  // The frame's right side is painted one pixel before PlotRight. Thin lines get a wider tolerance
  // than the flat background, because JPEG blurs them more.
  EXPECT_TRUE(Near(image.pixel(chart->PlotRight - 1, midY + 3), clBlack, 60));
  EXPECT_TRUE(
      Near(image.pixel((chart->PlotLeft + chart->PlotRight) / 2, chart->PlotTop), clBlack, 60));
  // The red line through one of its points, off the grid lines.
  const int px = chart->XToPixel(5), py = chart->YToPixel(chart->YSeriesList[0]->Values[5]);
  EXPECT_TRUE(Near(image.pixel(px, py), clRed, 80)) << std::hex << image.pixel(px, py);
  // The finished file is the only entry, so no temporary file stays behind.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"chart.jpg"});
}

TEST(JpegExport, SavingTwiceLeavesTheSecondImage) {
  test::TempDir dir;
  const std::string file = dir.File("twice.jpg");
  auto chart = ReportChart("first");
  SaveAsJpeg(*chart, file, 400, 300, 90);
  chart->Title = "second";
  // Another size than before, so the size read back shows which of the two images is in the file.
  SaveAsJpeg(*chart, file, 500, 250, 90);
  const QImage image(QString::fromStdString(file));
  EXPECT_EQ(image.size(), QSize(500, 250));
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"twice.jpg"});
  // Quality counts: a lower one gives a smaller file.
  const std::string low = dir.File("low.jpg");
  SaveAsJpeg(*chart, low, 500, 250, 10);
  EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(file));
}

TEST(JpegExport, AMissingFolderGivesTheErrorAndNoFile) {
  test::TempDir dir;
  const std::string file = dir.File("missing/chart.jpg");
  auto chart = ReportChart("t");
  try {
    SaveAsJpeg(*chart, file, 300, 200, 100);
    ADD_FAILURE() << "no error";
  } catch (const InOutError& e) {
    // rfind with position 0 tests whether the message starts with this text. What follows the
    // colon is left open, as the reason is worded elsewhere.
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + file + "\": ", 0), 0u) << e.Message();
    EXPECT_EQ(e.FileName(), file);
  }
  // An empty list also shows that the missing folder was not created.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{});
}

TEST(JpegExport, AFailedDrawingWritesNothingAndKeepsTheOldFile) {
  test::TempDir dir;
  const std::string file = dir.File("old.jpg");
  test::WriteFile(file, "old");
  TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
  // A line series without an x series makes the drawing itself throw, unlike the calls below,
  // which fail on their arguments.
  chart.AddSeries(
      std::make_unique<TSerieGrafico>("y", TDAofNReal{1, 2}, nullptr, &chart, "", false));
  EXPECT_THROW(SaveAsJpeg(chart, file, 300, 200, 100), RangeError);
  auto good = ReportChart("t");
  // 0 and 101 lie just outside the accepted qualities; 100 is used elsewhere in these tests.
  EXPECT_THROW(SaveAsJpeg(*good, file, 300, 200, 0), RangeError);
  EXPECT_THROW(SaveAsJpeg(*good, file, 300, 200, 101), RangeError);
  EXPECT_THROW(SaveAsJpeg(*good, file, 0, 200, 100), RangeError);
  // The old content survives all four failures, so the target must not be touched before the
  // arguments are checked and the drawing is done.
  EXPECT_EQ(test::ReadFile(file), "old");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"old.jpg"});
}

TEST(JpegExport, ChartsSavedOnSeveralThreadsMatchTheSerialFiles) {
  test::TempDir dir;
  const char* titles[] = {"a", "b", "c", "d"};
  // Each thread writes only its own entry, so no lock is needed, and the main thread reads them
  // after the joins.
  std::string errors[4];
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // An exception that left the thread's function would end the whole process, so it is kept as
      // text and checked later.
      try {
        SaveAsJpeg(*ReportChart(titles[i]), dir.File(std::string("parallel_") + titles[i] + ".jpg"),
                   600, 300, 90);
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  for (std::thread& th : threads) th.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(errors[i], "");
    const std::string serialFile = dir.File(std::string("serial_") + titles[i] + ".jpg");
    // Drawn on the main thread after the others have ended. Equal bytes show that the parallel
    // drawings shared no state that changed the result.
    SaveAsJpeg(*ReportChart(titles[i]), serialFile, 600, 300, 90);
    const std::string serial = test::ReadFile(serialFile);
    EXPECT_FALSE(serial.empty());
    EXPECT_EQ(test::ReadFile(dir.File(std::string("parallel_") + titles[i] + ".jpg")), serial)
        << titles[i];
  }
}

}  // namespace
}  // namespace borx
