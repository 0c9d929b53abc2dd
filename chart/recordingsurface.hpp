// A surface for tests: it records every drawing call with its arguments and
// the surface state in force, and measures text by a fixed rule so that
// layouts are known exactly: a character is (font size + 1) div 2 pixels
// wide, a line of text is font size + 2 pixels high (16 at 14 points, so
// the chart's gaps are 8).
#pragma once

#include <string>
#include <vector>

#include "chart/surface.hpp"

namespace borx {

enum class DrawOp : std::uint8_t {
  FillRect,
  Rectangle,
  Ellipse,
  Polygon,
  Line,
  MoveTo,
  LineTo,
  TextOut
};

struct DrawCall {
  DrawOp Op;
  // x1, y1, x2, y2 for boxes and lines; x, y for MoveTo, LineTo, TextOut.
  std::vector<int> Args;
  std::vector<TPoint> Points;  // Polygon
  std::string Text;            // TextOut
  SurfaceState State;
};

class RecordingSurface final : public Surface {
 public:
  void FillRect(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Polygon(std::span<const TPoint> points) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  const std::vector<DrawCall>& Calls() const noexcept { return calls_; }
  // The calls of one kind, in order.
  std::vector<DrawCall> Calls(DrawOp op) const;
  // The TextOut call of this text; the first when it occurs more than once.
  const DrawCall* FindText(const std::string& text) const;
  // The box of every text drawn, in order, by this surface's measure.
  std::vector<TRect> TextBoxes() const;
  void Clear() noexcept { calls_.clear(); }

 private:
  void Record(DrawOp op, std::vector<int> args);

  std::vector<DrawCall> calls_;
};

}  // namespace borx
