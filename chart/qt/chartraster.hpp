// The raster of a chart: the chart drawn on an image by the raster surface,
// and SaveAsJpeg, which writes that image as a JPEG file. Shared by the
// report, the window and the benchmarks.
#pragma once

#include <QImage>
#include <string>

namespace borx {

class TGrafico;

// Draws the chart on a new white image of the given size and returns it
// (the first half of SaveAsJpeg; encode it with EncodeJpeg). With a ratio
// other than 1, for a screen: the chart is laid out on width x height
// device-independent pixels (its text and pens keep their sizes in those)
// and painted on an image of that size times the ratio, rounded up, whose
// device pixel ratio it is.
QImage Render(TGrafico& chart, int width, int height, double ratio = 1.0);
// The same on an existing RGB32 image of ratio 1, whose size is the chart's.
void RenderOn(TGrafico& chart, QImage& image);

// Draws the chart on a new white image and writes it as a JPEG file (UTF-8
// path) at the quality (1..100). The file is replaced only after the whole
// image was written; on any failure nothing is left behind and the
// input/output error names the file. A failed drawing writes no file.
void SaveAsJpeg(TGrafico& chart, const std::string& fileName, int width, int height, int quality);

}  // namespace borx
