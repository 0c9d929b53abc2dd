// The raster of a chart: a white image the raster surface draws the chart
// on, and its JPEG file.
#include "chart/qt/chartraster.hpp"

#include <cmath>
#include <limits>

#include "chart/qt/jpegencoder.hpp"
#include "chart/qt/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

// The image's device pixels for a length of device-independent pixels.
int DevicePixels(int length, double ratio) {
  if (ratio == 1) return length;
  const double pixels = std::ceil(length * ratio);
  if (!(pixels >= 1 && pixels <= std::numeric_limits<int>::max())) throw RangeError();
  return static_cast<int>(pixels);
}

void DrawOn(TGrafico& chart, QImage& image, int width, int height) {
  // A new image's pixels are undefined, and the drawing leaves its last row
  // and column alone.
  image.fill(Qt::white);
  QtSurface surface(image);
  chart.Draw(surface, width, height);
}

}  // namespace

QImage Render(TGrafico& chart, int width, int height, double ratio) {
  if (width <= 0 || height <= 0 || !(ratio > 0)) throw RangeError();
  const int w = DevicePixels(width, ratio), h = DevicePixels(height, ratio);
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull())
    throw Error(N_("Cannot create a chart image of %1$s x %2$s pixels"),
                {std::to_string(w), std::to_string(h)});
  image.setDevicePixelRatio(ratio);
  DrawOn(chart, image, width, height);
  return image;
}

void RenderOn(TGrafico& chart, QImage& image) {
  DrawOn(chart, image, image.width(), image.height());
}

void SaveAsJpeg(TGrafico& chart, const std::string& fileName, int width, int height, int quality) {
  if (quality < 1 || quality > 100) throw RangeError();
  WriteJpeg(Render(chart, width, height), fileName, quality);
}

}  // namespace borx
