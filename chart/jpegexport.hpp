// JPEG writing of chart images, shared by SaveAsJpeg and the benchmarks.
#pragma once

#include <QImage>
#include <string>

namespace borx {

// Encodes the image with the toolkit's JPEG writer at the quality (1..100)
// into a temporary file beside fileName (UTF-8), renamed over it once the
// whole file is written. On failure nothing is left behind, an existing file
// is untouched, and the input/output error names the file (and says so when
// the toolkit's JPEG plugin is missing). A quality outside 1..100 is the
// range error.
void WriteJpeg(const QImage& image, const std::string& fileName, int quality);

}  // namespace borx
