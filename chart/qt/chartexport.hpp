// Charts as PNG, SVG and PDF files: the lossless image of the raster the
// JPEG is encoded from, and the same drawing as vectors.
#pragma once

#include <QImage>
#include <string>

namespace borx {

class TGrafico;

// The image as PNG, for the file fileName (UTF-8); a failed encoding is the
// input/output error naming that file.
std::string EncodePng(const QImage& image, const std::string& fileName);

// The chart drawn (Draw) as vectors on a white page of width x height
// pixels, as an SVG document or a one-page PDF whose page has the same
// size at 96 pixels per inch. An error of the drawing passes unchanged, a
// failure of the writer is the input/output error naming fileName.
std::string RenderSvg(TGrafico& chart, int width, int height, const std::string& fileName);
std::string RenderPdf(TGrafico& chart, int width, int height, const std::string& fileName);

}  // namespace borx
