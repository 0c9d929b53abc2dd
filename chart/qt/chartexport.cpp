// The PNG, SVG and PDF writers of charts.
#include "chart/qt/chartexport.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "chart/qt/chartfont.hpp"
#include "chart/qt/chartwritefailure.hpp"
#include "chart/qt/vectorsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

std::string Bytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Draws the chart on the painter's device: a white page, then Draw.
void DrawVectors(TGrafico& chart, QPainter& painter, int width, int height,
                 ClipMarks* marks = nullptr) {
  painter.fillRect(QRect(0, 0, width, height), Qt::white);
  VectorSurface surface(painter, marks);
  chart.Draw(surface, width, height);
  surface.Flush();
}

// The writer dates the document; blanked (same length, so that the
// cross-reference offsets hold) the same chart gives the same bytes, as
// its JPEG and PNG do.
void WithoutCreationDate(QByteArray& pdf) {
  const QByteArray key("/CreationDate (");
  const qsizetype at = pdf.indexOf(key);
  if (at < 0) return;
  const qsizetype end = pdf.indexOf(')', at + key.size());
  if (end < 0) return;
  for (qsizetype i = at; i <= end; ++i) pdf[i] = ' ';
}

void CheckSize(int width, int height) {
  if (width <= 0 || height <= 0) throw RangeError();
}

// Whether this toolkit's SVG generator escapes the document's title itself
// (6.4 writes it as it stands), found once from a one-line document titled
// "&", so that the title is escaped exactly once whatever the version.
bool GeneratorEscapesTitle() {
  static const bool escapes = [] {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(1, 1));
    svg.setTitle(QStringLiteral("&"));
    QPainter painter;
    if (painter.begin(&svg)) painter.end();
    return bytes.contains("<title>&amp;</title>");
  }();
  return escapes;
}

QString SvgTitle(const std::string& title) {
  const QString text = ChartText(title);
  return GeneratorEscapesTitle() ? text : text.toHtmlEscaped();
}

}  // namespace

std::string EncodePng(const QImage& image, const std::string& fileName) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image))
    throw ChartWriteFailure(fileName, MessageValue::Words(N_("PNG encoding failed: %1$s"),
                                                          {writer.errorString().toStdString()}));
  return Bytes(bytes);
}

std::string RenderSvg(TGrafico& chart, int width, int height, const std::string& fileName) {
  CheckSize(width, height);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setResolution(kChartFontDpi);
  svg.setTitle(SvgTitle(chart.Title));
  QPainter painter;
  if (!painter.begin(&svg))
    throw ChartWriteFailure(fileName,
                            MessageValue::Words(N_("the SVG generator cannot be painted on")));
  ClipMarks marks;
  DrawVectors(chart, painter, width, height, &marks);
  if (!painter.end())
    throw ChartWriteFailure(fileName, MessageValue::Words(N_("the SVG generator failed")));
  return Bytes(marks.ApplyTo(bytes));
}

std::string RenderPdf(TGrafico& chart, int width, int height, const std::string& fileName) {
  CheckSize(width, height);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setResolution(kChartFontDpi);
    // The page is the image: width x height pixels at 96 per inch, no margins.
    const QSizeF points(width * 72.0 / kChartFontDpi, height * 72.0 / kChartFontDpi);
    pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(ChartText(chart.Title));
    pdf.setCreator(QStringLiteral("borx-explorer"));
    QPainter painter;
    if (!painter.begin(&pdf))
      throw ChartWriteFailure(fileName,
                              MessageValue::Words(N_("the PDF writer cannot be painted on")));
    // The device's pixels at 96 per inch are the chart's pixels.
    const double scale = pdf.width() / static_cast<double>(width);
    painter.scale(scale, scale);
    DrawVectors(chart, painter, width, height);
    if (!painter.end())
      throw ChartWriteFailure(fileName, MessageValue::Words(N_("the PDF writer failed")));
  }
  WithoutCreationDate(bytes);
  return Bytes(bytes);
}

}  // namespace borx
