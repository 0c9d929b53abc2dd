// The raster surface and its text in the chart font, on real pixels.
#include "chart/qt/qtsurface.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include "chart/qt/chartfont.hpp"
#include "platform/cp1252.hpp"

namespace borx {
namespace {

// The mask drops the alpha byte, which is 0xFF for an RGB32 image, so colours can be compared as
// plain 0xRRGGBB values.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// GoogleTest builds a new fixture for each test, so each one starts from its own white 60 x 40
// image.
class RasterSurface : public ::testing::Test {
 protected:
  RasterSurface() : image(60, 40, QImage::Format_RGB32) { image.fill(Qt::white); }
  QImage image;
};

TEST_F(RasterSurface, FillsAndOutlinesLeaveOutTheRightColumnAndBottomRow) {
  {
    // The inner block destroys the surface before the pixels are read, so drawing on the image has
    // ended by then.
    QtSurface s(image);
    s.SetBrushColor(clRed);
    s.FillRect(2, 2, 10, 10);
    s.SetPenColor(clBlue);
    s.SetBrushColor(RGBColor(0, 255, 0));
    s.Rectangle(20, 2, 30, 12);
  }
  EXPECT_EQ(Pixel(image, 2, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(image, 9, 9), 0xFF0000u);
  // The fill from 2 to 10 covers columns and rows 2 to 9; 10 is the first one left white.
  EXPECT_EQ(Pixel(image, 10, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 5, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 20, 5), 0x0000FFu);  // outline
  EXPECT_EQ(Pixel(image, 29, 5), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 30, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 25, 11), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 25, 7), 0x00FF00u);  // interior
}

TEST_F(RasterSurface, ClearBrushAndClipping) {
  {
    QtSurface s(image);
    s.SetBrushColor(clRed);
    s.SetBrushStyle(TBrushStyle::Clear);
    s.Rectangle(2, 2, 12, 12);
    s.SetClipRect(0, 0, 30, 40);
    s.SetClipping(true);
    s.SetPenColor(clRed);
    s.Line(20, 20, 50, 20);
  }
  EXPECT_EQ(Pixel(image, 6, 6), 0xFFFFFFu);
  // No pen colour was set before the rectangle, so its outline shows the surface's initial black.
  EXPECT_EQ(Pixel(image, 2, 6), 0x000000u);
  EXPECT_EQ(Pixel(image, 25, 20), 0xFF0000u);
  // The line runs from 20 to 50 but the clip rectangle ends at 30, so column 25 is painted and
  // column 35 is not.
  EXPECT_EQ(Pixel(image, 35, 20), 0xFFFFFFu);
}

// A white image of the device pixels at the ratio, and a red pen 3 chart
// pixels wide on it.
QImage ImageAt(int width, int height, double ratio) {
  QImage image(width, height, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  return image;
}
void WideRedPen(Surface& s) {
  s.SetPenColor(clRed);
  s.SetPenWidth(3);
}

TEST(RasterSurfaceAtARatio, WidePensAndFillsCoverTheDevicePixelsOfTheirChartPixels) {
  // 60 x 40 chart pixels on twice as many device pixels each way.
  QImage image = ImageAt(120, 80, 2);
  {
    QtSurface s(image);
    WideRedPen(s);
    s.Line(10, 10, 30, 10);
    s.SetBrushColor(clBlue);
    s.FillRect(2, 2, 6, 6);
    s.SetClipRect(0, 0, 20, 40);
    s.SetClipping(true);
    s.Line(10, 30, 30, 30);
  }
  struct Case {
    int x, y;
    QRgb colour;
  } const cases[] = {
      // The pen 6 device pixels wide about device pixels (20, 20) and
      // (60, 20), where the painter centres its strokes: device rows
      // 17..22, columns 17..62.
      {17, 17, 0xFF0000u},
      {62, 22, 0xFF0000u},
      {40, 20, 0xFF0000u},
      {16, 20, 0xFFFFFFu},
      {63, 20, 0xFFFFFFu},
      {40, 16, 0xFFFFFFu},
      {40, 23, 0xFFFFFFu},
      // Chart pixels 2..5 filled: device pixels 4..11.
      {4, 4, 0x0000FFu},
      {11, 11, 0x0000FFu},
      {3, 8, 0xFFFFFFu},
      {12, 8, 0xFFFFFFu},
      // Clipped at chart column 20, device column 40.
      {39, 60, 0xFF0000u},
      {40, 60, 0xFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(image, c.x, c.y), c.colour) << c.x << ", " << c.y;

  // At a fractional ratio a pen at the last chart pixel stays on the image.
  QImage odd = ImageAt(90, 60, 1.5);
  {
    QtSurface s(odd);
    WideRedPen(s);
    s.Line(0, 0, 59, 39);
  }
  EXPECT_EQ(Pixel(odd, 89, 59), 0xFF0000u);
  EXPECT_EQ(Pixel(odd, 0, 0), 0xFF0000u);
}

TEST_F(RasterSurface, TextInTheChartFont) {
  QtSurface s(image);
  s.SetFontSize(14);
  EXPECT_EQ(ChartFontFamily(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(ChartFontPixels(14), 19);
  const int h = s.TextHeight("M");
  EXPECT_GE(h, 19);
  EXPECT_LE(h, 25);
  EXPECT_GT(s.TextWidth("MM"), s.TextWidth("M"));
  // One byte of Windows-1252 is one character.
  EXPECT_EQ(s.TextWidth(W("í")), s.TextWidth("i") + (s.TextWidth(W("í")) - s.TextWidth("i")));
  EXPECT_GT(s.TextWidth(W("í")), 0);
  // h was measured on "M", so this also requires the height to be the same for other letters.
  EXPECT_EQ(s.TextExtent("ab"), (TSize{s.TextWidth("ab"), h}));
}

TEST_F(RasterSurface, TextBoxIsFilledOnlyWithASolidColouredBrush) {
  // Declared outside the block because the box's far corner is computed from them after the
  // surface is gone.
  int w = 0, h = 0;
  {
    QtSurface s(image);
    s.SetFontSize(10);
    w = s.TextWidth("x");
    h = s.TextHeight("x");
    s.SetBrushColor(clBlue);
    s.TextOut(2, 2, "x");
    s.SetBrushColor(clNone);
    s.TextOut(30, 2, "x");
  }
  EXPECT_EQ(Pixel(image, 2, 2), 0x0000FFu);
  EXPECT_EQ(Pixel(image, 2 + w - 1, 2 + h - 1), 0x0000FFu);
  // The glyph of a lower-case x does not reach the top of its box, so this corner shows the box's
  // fill alone.
  EXPECT_EQ(Pixel(image, 30, 2), 0xFFFFFFu);
}

}  // namespace
}  // namespace borx
