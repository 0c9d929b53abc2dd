// JPEG writing of chart images, shared by SaveAsJpeg and the benchmarks.
#pragma once

#include <QImage>
#include <string>

namespace borx {

// The image encoded by the toolkit's JPEG writer at the quality (1..100),
// for the file fileName (UTF-8). A quality outside 1..100 is the range
// error; a failed encoding (the toolkit's JPEG plugin missing, say) is the
// input/output error naming that file.
std::string EncodeJpeg(const QImage& image, int quality, const std::string& fileName);

// Encodes the image and writes it safely to fileName (UTF-8): a temporary
// file beside it, renamed over it once the whole file is written. On
// failure nothing is left behind, an existing file is untouched, and the
// input/output error names the file.
void WriteJpeg(const QImage& image, const std::string& fileName, int quality);

}  // namespace borx
