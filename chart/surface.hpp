// The drawing surface the chart code draws on: integer pixels with the origin
// at the top-left corner and y growing downwards, a pen, a brush, a font with
// an orientation and a clip rectangle. Fills and outlines leave out the right
// column and the bottom row of their rectangle.
//
// The state lives in this base class so that every implementation shares one
// reading of it (a colour set on a clear brush makes it solid); the drawing
// operations read it. One surface belongs to one thread at a time; surfaces of
// different charts are independent.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace borx {

// Red in the low byte, green in the second, blue in the third.
using TColor = std::uint32_t;
// No colour: a pen of this colour draws nothing, a brush of it fills nothing.
inline constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor RGBColor(int r, int g, int b) noexcept {
  return static_cast<TColor>(r & 0xFF) | (static_cast<TColor>(g & 0xFF) << 8) |
         (static_cast<TColor>(b & 0xFF) << 16);
}
constexpr int RedOf(TColor c) noexcept { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(TColor c) noexcept { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(TColor c) noexcept { return static_cast<int>((c >> 16) & 0xFF); }

inline constexpr TColor clWhite = RGBColor(255, 255, 255);
inline constexpr TColor clBlack = RGBColor(0, 0, 0);
inline constexpr TColor clRed = RGBColor(255, 0, 0);
inline constexpr TColor clBlue = RGBColor(0, 0, 255);

enum class TPenStyle : std::uint8_t { Solid, Dot };
enum class TBrushStyle : std::uint8_t { Solid, Clear };

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// The box a text of that width and height covers drawn at (x, y): to the
// right and down from there, or, turned 90 degrees (orientation 900), up and
// to the right. Any other orientation is taken as unturned.
constexpr TRect TextBox(int x, int y, int width, int height, int orientation) noexcept {
  if (orientation == 900) return TRect{x, y - width, x + height, y};
  return TRect{x, y, x + width, y + height};
}

// Every box lies whole inside 0..width x 0..height.
inline bool AllInside(std::span<const TRect> boxes, int width, int height) noexcept {
  for (const TRect& b : boxes)
    if (b.Left < 0 || b.Top < 0 || b.Right > width || b.Bottom > height) return false;
  return true;
}

struct SurfaceState {
  TColor PenColor = clBlack;
  int PenWidth = 1;
  TPenStyle PenStyle = TPenStyle::Solid;
  TColor BrushColor = clWhite;
  TBrushStyle BrushStyle = TBrushStyle::Solid;
  int FontSize = 10;  // points
  TColor FontColor = clBlack;
  int FontOrientation = 0;  // tenths of a degree, counter-clockwise
  TRect ClipRect;
  bool Clipping = false;

  // The brush paints: solid and with a colour.
  bool BrushFills() const noexcept {
    return BrushStyle == TBrushStyle::Solid && BrushColor != clNone;
  }
  bool PenDraws() const noexcept { return PenColor != clNone; }
  bool operator==(const SurfaceState&) const = default;
};

class Surface {
 public:
  virtual ~Surface() = default;
  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void SetPenColor(TColor c) noexcept { state_.PenColor = c; }
  void SetPenWidth(int w) noexcept { state_.PenWidth = w; }
  void SetPenStyle(TPenStyle s) noexcept { state_.PenStyle = s; }
  // Setting a colour makes a clear brush solid.
  void SetBrushColor(TColor c) noexcept {
    state_.BrushColor = c;
    state_.BrushStyle = TBrushStyle::Solid;
  }
  void SetBrushStyle(TBrushStyle s) noexcept { state_.BrushStyle = s; }
  void SetFontSize(int points) noexcept { state_.FontSize = points; }
  void SetFontColor(TColor c) noexcept { state_.FontColor = c; }
  void SetFontOrientation(int tenthsOfDegree) noexcept { state_.FontOrientation = tenthsOfDegree; }
  void SetClipRect(int x1, int y1, int x2, int y2) noexcept { state_.ClipRect = {x1, y1, x2, y2}; }
  void SetClipping(bool on) noexcept { state_.Clipping = on; }
  const SurfaceState& State() const noexcept { return state_; }

  // Fills with the brush, no outline.
  virtual void FillRect(int x1, int y1, int x2, int y2) = 0;
  // Pen outline; the interior filled with the brush unless it is clear.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  // The ellipse inscribed in the box, pen and brush as for Rectangle.
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  // Closed polygon through the points, pen and brush as for Rectangle.
  virtual void Polygon(std::span<const TPoint> points) = 0;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // Draws from the current position and makes the end point current.
  virtual void LineTo(int x, int y) = 0;
  // The text box's top-left corner at (x, y), rotated counter-clockwise about
  // it by the font orientation; the box is filled when the brush fills.
  // Texts are Windows-1252 bytes.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // Size in pixels of the unrotated text box in the current font.
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;
  TSize TextExtent(const std::string& text) { return {TextWidth(text), TextHeight(text)}; }

 private:
  SurfaceState state_;
};

}  // namespace borx
