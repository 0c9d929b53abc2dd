// Chart image export: draw on a new white image, encode it with the
// toolkit's JPEG writer and replace the target file only once the whole
// file is written.
#include "chart/jpegexport.hpp"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include "chart/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

bool JpegWriterAvailable() {
  static const bool available = QImageWriter::supportedImageFormats().contains("jpeg");
  return available;
}

[[noreturn]] void Fail(const char* what, const std::string& fileName, const QString& reason) {
  std::string msg = what;
  msg += " \"";
  msg += Utf8ToCp1252(fileName);
  msg += "\": ";
  msg += Utf8ToCp1252(reason.toStdString());
  InOutError e(std::move(msg));
  e.SetLocation(fileName, 0);
  throw e;
}

}  // namespace

void WriteJpeg(const QImage& image, const std::string& fileName, int quality) {
  if (quality < 1 || quality > 100) throw RangeError();
  if (!JpegWriterAvailable())
    Fail("Cannot write file", fileName,
         QStringLiteral(
             "the toolkit's JPEG image plugin (imageformats/libqjpeg.so) is not installed"));
  // QSaveFile writes to a temporary file beside the target and renames it
  // over the target on commit (after syncing it); without a commit the
  // temporary file is removed.
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(fileName)));
  if (!file.open(QIODevice::WriteOnly)) Fail("Cannot create file", fileName, file.errorString());
  QImageWriter writer(&file, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(image)) {
    const QString reason =
        writer.error() == QImageWriter::DeviceError ? file.errorString() : writer.errorString();
    file.cancelWriting();
    Fail("Cannot write file", fileName, reason);
  }
  if (!file.commit()) Fail("Cannot replace file", fileName, file.errorString());
}

void TGrafico::SaveAsJpeg(const std::string& fileName, int width, int height, int quality) {
  if (width <= 0 || height <= 0 || quality < 1 || quality > 100) throw RangeError();
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull())
    throw Error("Cannot create a chart image of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels");
  // A new image's pixels are undefined, and the drawing leaves its last row
  // and column alone.
  image.fill(Qt::white);
  {
    QtSurface surface(image);
    Draw(surface, width, height);
  }

  WriteJpeg(image, fileName, quality);
}

}  // namespace borx
