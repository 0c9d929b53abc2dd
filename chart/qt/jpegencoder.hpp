// The JPEG encoder: images encoded by libjpeg-turbo straight from their
// 32-bit pixels, and written safely to their files.
#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace borx {

// The image encoded as a baseline JPEG (JFIF, 4:2:0 chroma, standard
// Huffman tables) at the quality (1..100) by libjpeg-turbo, straight from
// its 32-bit pixels: the bytes the toolkit's JPEG writer makes of it, without
// its row-by-row conversion. fileName (UTF-8) is the file the bytes are for.
// A quality outside 1..100 is the range error; a failed encoding is the
// input/output error naming that file.
std::string EncodeJpeg(const QImage& image, int quality, const std::string& fileName);
// The same bytes, in the buffer this thread encodes into: valid until the
// thread encodes the next image, and no copy of them made.
std::string_view EncodeJpegInPlace(const QImage& image, int quality, const std::string& fileName);

// Encodes the image and writes it safely to fileName (UTF-8): a temporary
// file beside it, renamed over it once the whole file is written. On
// failure nothing is left behind, an existing file is untouched, and the
// input/output error names the file.
void WriteJpeg(const QImage& image, const std::string& fileName, int quality);

}  // namespace borx
