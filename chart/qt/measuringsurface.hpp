// A surface that draws nothing and measures text in the chart font as the
// raster surface does: it tells where a layout puts each text, and how much
// room it takes, without painting the chart.
#pragma once

#include <QImage>
#include <vector>

#include "chart/qt/chartfont.hpp"
#include "chart/surface.hpp"

namespace borx {

class MeasuringSurface final : public Surface {
 public:
  MeasuringSurface();

  void FillRect(int, int, int, int) override {}
  void Rectangle(int, int, int, int) override {}
  void Ellipse(int, int, int, int) override {}
  void Polygon(std::span<const TPoint>) override {}
  void Line(int, int, int, int) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  // The box of every text drawn since the last Clear, in order.
  const std::vector<TRect>& TextBoxes() const noexcept { return boxes_; }
  void Clear() noexcept { boxes_.clear(); }

 private:
  // The device the font is measured on, as a chart image of ratio 1.
  QImage device_;
  ChartFont font_;
  std::vector<TRect> boxes_;
};

}  // namespace borx
