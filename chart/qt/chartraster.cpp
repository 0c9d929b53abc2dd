// The raster of a chart: a white image the raster surface draws the chart
// on, and its JPEG file.
#include "chart/qt/chartraster.hpp"

#include "chart/qt/jpegencoder.hpp"
#include "chart/qt/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"

namespace borx {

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

void SaveAsJpeg(TGrafico& chart, const std::string& fileName, int width, int height, int quality) {
  if (quality < 1 || quality > 100) throw RangeError();
  WriteJpeg(Render(chart, width, height), fileName, quality);
}

}  // namespace borx
