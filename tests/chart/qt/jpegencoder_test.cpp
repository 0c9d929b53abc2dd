// The JPEG encoder: the toolkit writer's bytes, and the errors it gives.
#include "chart/qt/jpegencoder.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/qt/chartraster.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/chart/qt/testcharts.hpp"

namespace borx {
namespace {

using test::ReportChart;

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
TEST(JpegEncoder, TheEncoderWritesTheToolkitWritersBytes) {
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

// A thread encodes every image into the one buffer it keeps: images of
// other sizes after a large one, and a large one after a buffer grown for
// noise, give the toolkit writer's bytes, each valid until the next.
TEST(JpegEncoder, TheThreadsBufferServesImagesOfAnySizeInTurn) {
  if (!QImageWriter::supportedImageFormats().contains("jpeg"))
    GTEST_SKIP() << "the toolkit's JPEG writer is not installed";
  auto chart = ReportChart(W("Perfil anual VEL_2"));
  QImage noise(96, 64, QImage::Format_RGB32);
  std::uint32_t state = 777;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      noise.setPixel(x, y, state >> 8);
    }
  const QImage images[] = {Render(*chart, 1200, 600), Render(*chart, 17, 9), noise,
                           Render(*chart, 333, 177), Render(*chart, 1200, 600)};
  for (const QImage& image : images) {
    const std::string_view ours = EncodeJpegInPlace(image, 100, "chart.jpg");
    EXPECT_TRUE(ours == ToolkitJpeg(image, 100))
        << image.width() << " x " << image.height() << ": " << ours.size() << " bytes";
  }
}

// What the encoder refuses (an image beyond JPEG's 65500 pixels) comes
// back as the input/output error naming the file, with the library's
// reason, and the encoder stays usable.
TEST(JpegEncoder, AnImageTheEncoderRefusesIsTheErrorNamingTheFile) {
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

}  // namespace
}  // namespace borx
