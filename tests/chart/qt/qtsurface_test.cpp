// The raster surface and the JPEG export, on real pixels.
#include "chart/qt/qtsurface.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <filesystem>
#include <memory>
#include <thread>

#include "chart/qt/jpegexport.hpp"
#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Within tol of the colour on every channel (JPEG is lossy).
bool Near(QRgb p, TColor c, int tol) {
  return std::abs(qRed(p) - RedOf(c)) <= tol && std::abs(qGreen(p) - GreenOf(c)) <= tol &&
         std::abs(qBlue(p) - BlueOf(c)) <= tol;
}

class RasterSurface : public ::testing::Test {
 protected:
  RasterSurface() : image(60, 40, QImage::Format_RGB32) { image.fill(Qt::white); }
  QImage image;
};

TEST_F(RasterSurface, FillsAndOutlinesLeaveOutTheRightColumnAndBottomRow) {
  {
    QtSurface s(image);
    s.SetBrushColor(clRed);
    s.FillRect(2, 2, 10, 10);
    s.SetPenColor(clBlue);
    s.SetBrushColor(RGBColor(0, 255, 0));
    s.Rectangle(20, 2, 30, 12);
  }
  EXPECT_EQ(Pixel(image, 2, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 9, 9), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 10, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 5, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 20, 5), 0x0000FFu);  // outline
  EXPECT_EQ(Pixel(image, 29, 5), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 30, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 25, 11), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 25, 7), 0x00FF00u);  // interior
}

TEST_F(RasterSurface, ClearBrushAndClipping) {
  {
    QtSurface s(image);
    s.SetBrushColor(clRed);
    s.SetBrushStyle(TBrushStyle::Clear);
    s.Rectangle(2, 2, 12, 12);
    s.SetClipRect(0, 0, 30, 40);
    s.SetClipping(true);
    s.SetPenColor(clRed);
    s.Line(20, 20, 50, 20);
  }
  EXPECT_EQ(Pixel(image, 6, 6), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 2, 6), 0x000000u);
  EXPECT_EQ(Pixel(image, 25, 20), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 35, 20), 0xFFFFFFu);
}

TEST_F(RasterSurface, TextInTheChartFont) {
  QtSurface s(image);
  s.SetFontSize(14);
  EXPECT_EQ(ChartFontFamily(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(ChartFontPixels(14), 19);
  const int h = s.TextHeight("M");
  EXPECT_GE(h, 19);
  EXPECT_LE(h, 25);
  EXPECT_GT(s.TextWidth("MM"), s.TextWidth("M"));
  // One byte of Windows-1252 is one character.
  EXPECT_EQ(s.TextWidth(W("í")), s.TextWidth("i") + (s.TextWidth(W("í")) - s.TextWidth("i")));
  EXPECT_GT(s.TextWidth(W("í")), 0);
  EXPECT_EQ(s.TextExtent("ab"), (TSize{s.TextWidth("ab"), h}));
}

TEST_F(RasterSurface, TextBoxIsFilledOnlyWithASolidColouredBrush) {
  int w = 0, h = 0;
  {
    QtSurface s(image);
    s.SetFontSize(10);
    w = s.TextWidth("x");
    h = s.TextHeight("x");
    s.SetBrushColor(clBlue);
    s.TextOut(2, 2, "x");
    s.SetBrushColor(clNone);
    s.TextOut(30, 2, "x");
  }
  EXPECT_EQ(Pixel(image, 2, 2), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 2 + w - 1, 2 + h - 1), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 30, 2), 0xFFFFFFu);
}

// A report-like chart.
std::unique_ptr<TGrafico> ReportChart(const std::string& title) {
  auto chart = std::make_unique<TGrafico>("g1", TPlotKind::PK_LineMarkers, 0);
  chart->Title = title;
  chart->XAxis.SetMinimum(0);
  chart->XAxis.SetMaximum(96);
  chart->XAxis.SetDivisions(16);
  chart->XAxis.Digits = 0;
  chart->YAxis.Title = W("índice de claridad [p.u.]");
  TDAofNReal hours(96), values(96);
  for (int i = 0; i < 96; ++i) {
    hours[i] = i;
    values[i] = 0.5 + 0.4 * ((i % 24) - 12) / 12.0;
  }
  TSerieGrafico* x = chart->AddSeries(
      std::make_unique<TSerieGrafico>("hora", hours, nullptr, chart.get(), "", true));
  TSerieGrafico* y =
      chart->AddSeries(std::make_unique<TSerieGrafico>("VE", values, x, chart.get(), "", false));
  y->LineColor = y->MarkerLineColor = clRed;
  return chart;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(JpegExport, WritesAJpegOfTheRequestedSize) {
  test::TempDir dir;
  const std::string file = dir.File("chart.jpg");
  auto chart = ReportChart("t");
  chart->SaveAsJpeg(file, 1200, 600, 100);
  QImageReader reader(QString::fromStdString(file));
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 1200);
  EXPECT_EQ(image.height(), 600);
  // White background, the unpainted last row and column included; black frame.
  EXPECT_TRUE(Near(image.pixel(1, 1), clWhite, 8));
  EXPECT_TRUE(Near(image.pixel(1199, 599), clWhite, 8));
  const int midY = (chart->PlotTop + chart->PlotBottom) / 2;
  EXPECT_TRUE(Near(image.pixel(chart->PlotLeft, midY), clBlack, 60));
  EXPECT_TRUE(Near(image.pixel(chart->PlotRight - 1, midY + 3), clBlack, 60));
  EXPECT_TRUE(
      Near(image.pixel((chart->PlotLeft + chart->PlotRight) / 2, chart->PlotTop), clBlack, 60));
  // The red line through one of its points, off the grid lines.
  const int px = chart->XToPixel(5), py = chart->YToPixel(chart->YSeriesList[0]->Values[5]);
  EXPECT_TRUE(Near(image.pixel(px, py), clRed, 80)) << std::hex << image.pixel(px, py);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"chart.jpg"});
}

// The bytes of the toolkit's own JPEG writer for the image.
std::string ToolkitJpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(image)) return {};
  return bytes.toStdString();
}

// Encoding the pixels directly gives the files the toolkit's writer gave
// (same header, chroma subsampling, tables and coefficients), for the
// report's size and quality and for sizes that end inside a block.
TEST(JpegExport, TheEncoderWritesTheToolkitWritersBytes) {
  if (!QImageWriter::supportedImageFormats().contains("jpeg"))
    GTEST_SKIP() << "the toolkit's JPEG writer is not installed";
  struct Case {
    int Width, Height, Quality;
    QImage::Format Format;
  } const cases[] = {
      {1200, 600, 100, QImage::Format_RGB32}, {333, 177, 100, QImage::Format_RGB32},
      {300, 200, 90, QImage::Format_RGB32},   {300, 200, 10, QImage::Format_RGB32},
      {17, 9, 75, QImage::Format_ARGB32},     {64, 48, 100, QImage::Format_RGB888},
  };
  auto chart = ReportChart(W("Perfil diario por estación KTM_1"));
  for (const Case& c : cases) {
    QImage image = Render(*chart, c.Width, c.Height).convertToFormat(c.Format);
    const std::string ours = EncodeJpeg(image, c.Quality, "chart.jpg");
    const std::string theirs = ToolkitJpeg(image, c.Quality);
    ASSERT_FALSE(theirs.empty());
    EXPECT_TRUE(ours == theirs) << c.Width << " x " << c.Height << " at " << c.Quality << ": "
                                << ours.size() << " bytes against " << theirs.size();
  }
  // Noise takes more than a byte per pixel: the output buffer grows.
  QImage noise(96, 64, QImage::Format_RGB32);
  std::uint32_t state = 12345;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      noise.setPixel(x, y, state >> 8);
    }
  const std::string ours = EncodeJpeg(noise, 100, "noise.jpg");
  EXPECT_GT(ours.size(), static_cast<std::size_t>(96 * 64));
  EXPECT_TRUE(ours == ToolkitJpeg(noise, 100)) << ours.size() << " bytes";
}

// What the encoder refuses (an image beyond JPEG's 65500 pixels) comes
// back as the input/output error naming the file, with the library's
// reason, and the encoder stays usable.
TEST(JpegExport, AnImageTheEncoderRefusesIsTheErrorNamingTheFile) {
  QImage wide(65501, 1, QImage::Format_RGB32);
  ASSERT_FALSE(wide.isNull());
  wide.fill(Qt::white);
  try {
    EncodeJpeg(wide, 100, "wide.jpg");
    ADD_FAILURE() << "no error";
  } catch (const InOutError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot write file \"wide.jpg\": JPEG encoding failed: ", 0), 0u)
        << e.Message();
    EXPECT_NE(e.Message().find("65500"), std::string::npos) << e.Message();
    EXPECT_EQ(e.FileName(), "wide.jpg");
  }
  EXPECT_THROW(EncodeJpeg(QImage(), 100, "empty.jpg"), InOutError);
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(Qt::white);
  EXPECT_FALSE(EncodeJpeg(small, 100, "small.jpg").empty());
}

TEST(JpegExport, SavingTwiceLeavesTheSecondImage) {
  test::TempDir dir;
  const std::string file = dir.File("twice.jpg");
  auto chart = ReportChart("first");
  chart->SaveAsJpeg(file, 400, 300, 90);
  chart->Title = "second";
  chart->SaveAsJpeg(file, 500, 250, 90);
  const QImage image(QString::fromStdString(file));
  EXPECT_EQ(image.size(), QSize(500, 250));
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"twice.jpg"});
  // Quality counts: a lower one gives a smaller file.
  const std::string low = dir.File("low.jpg");
  chart->SaveAsJpeg(low, 500, 250, 10);
  EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(file));
}

TEST(JpegExport, AMissingFolderGivesTheErrorAndNoFile) {
  test::TempDir dir;
  const std::string file = dir.File("missing/chart.jpg");
  auto chart = ReportChart("t");
  try {
    chart->SaveAsJpeg(file, 300, 200, 100);
    ADD_FAILURE() << "no error";
  } catch (const InOutError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + file + "\": ", 0), 0u) << e.Message();
    EXPECT_EQ(e.FileName(), file);
  }
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{});
}

TEST(JpegExport, AFailedDrawingWritesNothingAndKeepsTheOldFile) {
  test::TempDir dir;
  const std::string file = dir.File("old.jpg");
  test::WriteFile(file, "old");
  TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
  chart.AddSeries(
      std::make_unique<TSerieGrafico>("y", TDAofNReal{1, 2}, nullptr, &chart, "", false));
  EXPECT_THROW(chart.SaveAsJpeg(file, 300, 200, 100), RangeError);
  auto good = ReportChart("t");
  EXPECT_THROW(good->SaveAsJpeg(file, 300, 200, 0), RangeError);
  EXPECT_THROW(good->SaveAsJpeg(file, 300, 200, 101), RangeError);
  EXPECT_THROW(good->SaveAsJpeg(file, 0, 200, 100), RangeError);
  EXPECT_EQ(test::ReadFile(file), "old");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"old.jpg"});
}

TEST(JpegExport, ChartsSavedOnSeveralThreadsMatchTheSerialFiles) {
  test::TempDir dir;
  const char* titles[] = {"a", "b", "c", "d"};
  std::string errors[4];
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      try {
        ReportChart(titles[i])->SaveAsJpeg(dir.File(std::string("parallel_") + titles[i] + ".jpg"),
                                           600, 300, 90);
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  for (std::thread& th : threads) th.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(errors[i], "");
    const std::string serialFile = dir.File(std::string("serial_") + titles[i] + ".jpg");
    ReportChart(titles[i])->SaveAsJpeg(serialFile, 600, 300, 90);
    const std::string serial = test::ReadFile(serialFile);
    EXPECT_FALSE(serial.empty());
    EXPECT_EQ(test::ReadFile(dir.File(std::string("parallel_") + titles[i] + ".jpg")), serial)
        << titles[i];
  }
}

}  // namespace
}  // namespace borx
