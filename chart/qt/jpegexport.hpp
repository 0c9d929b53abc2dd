// Raster images of charts and their JPEG writing, shared by SaveAsJpeg,
// the report and the benchmarks: the export side of the chart engine.
#pragma once

#include <QImage>
#include <string>

#include "platform/errors.hpp"

namespace borx {

class TGrafico;

// Draws the chart on a new white image of the given size and returns it
// (the first half of SaveAsJpeg; encode it with EncodeJpeg).
QImage Render(TGrafico& chart, int width, int height);
// The same on an existing RGB32 image, whose size is the chart's.
void RenderOn(TGrafico& chart, QImage& image);

// The image encoded as a baseline JPEG (JFIF, 4:2:0 chroma, standard
// Huffman tables) at the quality (1..100) by libjpeg-turbo, straight from
// its 32-bit pixels: the bytes the toolkit's JPEG writer makes of it, without
// its row-by-row conversion. fileName (UTF-8) is the file the bytes are for.
// A quality outside 1..100 is the range error; a failed encoding is the
// input/output error naming that file.
std::string EncodeJpeg(const QImage& image, int quality, const std::string& fileName);

// Encodes the image and writes it safely to fileName (UTF-8): a temporary
// file beside it, renamed over it once the whole file is written. On
// failure nothing is left behind, an existing file is untouched, and the
// input/output error names the file.
void WriteJpeg(const QImage& image, const std::string& fileName, int quality);

// The error of an image or document that could not be made for fileName:
// "Cannot write file", located at that file.
InOutError ChartWriteFailure(const std::string& fileName, const std::string& reason);

}  // namespace borx
