// The JPEG encoder: an image's pixels encoded by libjpeg-turbo into a
// buffer, and the file replaced only once the whole file is written.
#include "chart/qt/jpegencoder.hpp"

#include <QImage>
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// After jpeglib.h: its error codes.
#include <jerror.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's jpeglib.h is needed: it reads 32-bit pixels as they are"
#endif

#include "chart/qt/chartwritefailure.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"

namespace borx {

namespace {

// libjpeg reports an error by calling error_exit, which must not return:
// it jumps back into Compress with the library's message.
struct JpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOut(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->Message);
  std::longjmp(errors->Jump, 1);
}

// Warnings (corrupt data and the like) cannot arise while compressing.
void IgnoreMessage(j_common_ptr, int) {}

// The compressed bytes go into a buffer that each thread keeps from image
// to image, grown by doubling.
struct JpegBuffer {
  std::unique_ptr<JOCTET[]> Data;
  std::size_t Capacity = 0;
  std::size_t Used = 0;
};

struct BufferDestination {
  jpeg_destination_mgr Manager;
  JpegBuffer* Out;
};

JpegBuffer& BufferOf(j_compress_ptr cinfo) {
  return *reinterpret_cast<BufferDestination*>(cinfo->dest)->Out;
}

void StartBuffer(j_compress_ptr cinfo) {
  JpegBuffer& out = BufferOf(cinfo);
  out.Used = 0;
  cinfo->dest->next_output_byte = out.Data.get();
  cinfo->dest->free_in_buffer = out.Capacity;
}

// Doubles the buffer, keeping its first used bytes; false when out of memory.
bool Grow(JpegBuffer& out, std::size_t used) noexcept {
  const std::size_t capacity = std::max<std::size_t>(2 * out.Capacity, 64 << 10);
  try {
    auto grown = std::make_unique_for_overwrite<JOCTET[]>(capacity);
    std::copy_n(out.Data.get(), used, grown.get());
    out.Data = std::move(grown);
    out.Capacity = capacity;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

boolean GrowBuffer(j_compress_ptr cinfo) {
  JpegBuffer& out = BufferOf(cinfo);
  const std::size_t used = out.Capacity - cinfo->dest->free_in_buffer;
  if (!Grow(out, used)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  cinfo->dest->next_output_byte = out.Data.get() + used;
  cinfo->dest->free_in_buffer = out.Capacity - used;
  return TRUE;
}

void EndBuffer(j_compress_ptr cinfo) {
  JpegBuffer& out = BufferOf(cinfo);
  out.Used = out.Capacity - cinfo->dest->free_in_buffer;
}

// The toolkit's 32-bit pixels as libjpeg reads them: one word 0xAARRGGBB.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kPixelLayout = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kPixelLayout = JCS_EXT_XRGB;
#endif

// Dots per meter as the whole dots per inch of the JFIF header.
UINT16 DotsPerInch(int dotsPerMeter) {
  return static_cast<UINT16>(std::clamp(qRound(dotsPerMeter * 2.54 / 100), 0, 65535));
}

// Encodes a 32-bit image at quality as a baseline JFIF file with 4:2:0
// chroma, the accurate integer DCT and the standard Huffman tables, the
// toolkit's JPEG writer's choices, into out. False after a failure, with
// the library's message in errors.Message. No object with a destructor
// lives here: the error jump skips this frame.
bool Compress(const QImage& image, int quality, JpegBuffer& out, JpegErrors& errors) {
  jpeg_compress_struct cinfo{};
  cinfo.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = JumpOut;
  errors.Manager.emit_message = IgnoreMessage;
  if (setjmp(errors.Jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  BufferDestination dest{{}, &out};
  dest.Manager.init_destination = StartBuffer;
  dest.Manager.empty_output_buffer = GrowBuffer;
  dest.Manager.term_destination = EndBuffer;
  cinfo.dest = &dest.Manager;

  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 4;
  cinfo.in_color_space = kPixelLayout;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);  // baseline quantisation tables
  cinfo.density_unit = 1;                   // dots per inch
  cinfo.X_density = DotsPerInch(image.dotsPerMeterX());
  cinfo.Y_density = DotsPerInch(image.dotsPerMeterY());
  jpeg_start_compress(&cinfo, TRUE);
  // One band of rows per call: what the library converts at a time.
  constexpr int kBand = 16;
  JSAMPROW rows[kBand];
  while (cinfo.next_scanline < cinfo.image_height) {
    const int first = static_cast<int>(cinfo.next_scanline);
    const int count = std::min(kBand, image.height() - first);
    for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(image.constScanLine(first + i));
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

bool ReadsAsIs(QImage::Format format) {
  // The colour channels of these are read as they are; the alpha is dropped.
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

std::string EncodeJpeg(const QImage& image, int quality, const std::string& fileName) {
  return std::string(EncodeJpegInPlace(image, quality, fileName));
}

std::string_view EncodeJpegInPlace(const QImage& image, int quality, const std::string& fileName) {
  if (quality < 1 || quality > 100) throw RangeError();
  auto fail = [&fileName](const std::string& reason) {
    return ChartWriteFailure(fileName,
                             MessageValue::Words(N_("JPEG encoding failed: %1$s"), {reason}));
  };
  if (image.isNull())
    throw ChartWriteFailure(fileName,
                            MessageValue::Words(N_("JPEG encoding failed: the image is empty")));
  const QImage converted =
      ReadsAsIs(image.format()) ? QImage() : image.convertToFormat(QImage::Format_RGB32);
  const QImage& pixels = converted.isNull() ? image : converted;
  thread_local JpegBuffer buffer;
  // A chart at quality 100 takes about a byte per pixel: grow rarely. The
  // library writes a byte before it asks for room, so there is always some.
  const std::size_t expected = std::max<std::size_t>(
      static_cast<std::size_t>(pixels.width()) * static_cast<std::size_t>(pixels.height()), 4096);
  if (buffer.Capacity < expected) {
    buffer.Data = std::make_unique_for_overwrite<JOCTET[]>(expected);
    buffer.Capacity = expected;
  }
  JpegErrors errors;
  if (!Compress(pixels, quality, buffer, errors)) throw fail(errors.Message);
  return {reinterpret_cast<const char*>(buffer.Data.get()), buffer.Used};
}

void WriteJpeg(const QImage& image, const std::string& fileName, int quality) {
  WriteFileSafely(fileName, EncodeJpeg(image, quality, fileName));
}

}  // namespace borx
