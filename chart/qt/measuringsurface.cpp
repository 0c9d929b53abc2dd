/*
 * Turns each non-empty text output into a stored box, sized by the current font state.
 */
#include "chart/qt/measuringsurface.hpp"

namespace borx {

// font_ points at device_, so device_ must stay declared before it and outlive it.
MeasuringSurface::MeasuringSurface() : device_(1, 1, QImage::Format_RGB32), font_(&device_) {}

void MeasuringSurface::TextOut(int x, int y, const std::string& text) {
  if (text.empty()) return;
  boxes_.push_back(TextBox(x, y, TextWidth(text), TextHeight(text), State().FontOrientation));
}

int MeasuringSurface::TextWidth(const std::string& text) {
  return font_.Metrics(State().FontSize).horizontalAdvance(ChartText(text));
}

// The font size alone decides this, so empty text has full height too.
int MeasuringSurface::TextHeight(const std::string&) {
  return font_.Metrics(State().FontSize).height();
}

}  // namespace borx
