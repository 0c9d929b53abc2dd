// Chart image export: draw on a new white image, encode it with the
// toolkit's JPEG writer and replace the target file only once the whole
// file is written.
#include "chart/jpegexport.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "chart/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"

namespace borx {

namespace {

bool JpegWriterAvailable() {
  static const bool available = QImageWriter::supportedImageFormats().contains("jpeg");
  return available;
}

}  // namespace

std::string EncodeJpeg(const QImage& image, int quality, const std::string& fileName) {
  if (quality < 1 || quality > 100) throw RangeError();
  auto fail = [&fileName](const std::string& reason) {
    InOutError e = FileError("Cannot write file", fileName, reason);
    e.SetLocation(fileName, 0);
    return e;
  };
  if (!JpegWriterAvailable())
    throw fail("the toolkit's JPEG image plugin (imageformats/libqjpeg.so) is not installed");
  QByteArray bytes;
  // A chart at quality 100 takes about a byte per pixel: grow once.
  bytes.reserve(static_cast<qsizetype>(image.width()) * image.height());
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(image))
    throw fail("JPEG encoding failed: " + writer.errorString().toStdString());
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void WriteJpeg(const QImage& image, const std::string& fileName, int quality) {
  WriteFileSafely(fileName, EncodeJpeg(image, quality, fileName));
}

QImage Render(TGrafico& chart, int width, int height) {
  if (width <= 0 || height <= 0) throw RangeError();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull())
    throw Error("Cannot create a chart image of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels");
  RenderOn(chart, image);
  return image;
}

void RenderOn(TGrafico& chart, QImage& image) {
  // A new image's pixels are undefined, and the drawing leaves its last row
  // and column alone.
  image.fill(Qt::white);
  QtSurface surface(image);
  chart.Draw(surface, image.width(), image.height());
}

void TGrafico::SaveAsJpeg(const std::string& fileName, int width, int height, int quality) {
  if (quality < 1 || quality > 100) throw RangeError();
  WriteJpeg(Render(*this, width, height), fileName, quality);
}

}  // namespace borx
