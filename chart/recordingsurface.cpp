/*
 * Appends every drawing call to one list, in call order, and paints nothing. Each entry carries
 * its own copy of the surface state, so the queries further down work from the state at the time
 * of the call, not the current one.
 */
#include "chart/recordingsurface.hpp"

namespace borx {

void RecordingSurface::Record(DrawOp op, std::vector<int> args) {
  calls_.push_back(DrawCall{op, std::move(args), {}, {}, State()});
}

void RecordingSurface::FillRect(int x1, int y1, int x2, int y2) {
  Record(DrawOp::FillRect, {x1, y1, x2, y2});
}
void RecordingSurface::Rectangle(int x1, int y1, int x2, int y2) {
  Record(DrawOp::Rectangle, {x1, y1, x2, y2});
}
void RecordingSurface::Ellipse(int x1, int y1, int x2, int y2) {
  Record(DrawOp::Ellipse, {x1, y1, x2, y2});
}
void RecordingSurface::Line(int x1, int y1, int x2, int y2) {
  Record(DrawOp::Line, {x1, y1, x2, y2});
}
void RecordingSurface::MoveTo(int x, int y) { Record(DrawOp::MoveTo, {x, y}); }
void RecordingSurface::LineTo(int x, int y) { Record(DrawOp::LineTo, {x, y}); }

void RecordingSurface::Polygon(std::span<const TPoint> points) {
  Record(DrawOp::Polygon, {});
  // The entry just recorded is the last one, so the points go there.
  calls_.back().Points.assign(points.begin(), points.end());
}

void RecordingSurface::TextOut(int x, int y, const std::string& text) {
  Record(DrawOp::TextOut, {x, y});
  calls_.back().Text = text;
}

int RecordingSurface::TextWidth(const std::string& text) {
  // At size 14, (14 + 1) / 2 is 7, so "abc" measures 21; the length counts bytes.
  return static_cast<int>(text.size()) * ((State().FontSize + 1) / 2);
}

int RecordingSurface::TextHeight(const std::string&) { return State().FontSize + 2; }

std::vector<TRect> RecordingSurface::TextBoxes() const {
  std::vector<TRect> boxes;
  for (const DrawCall& c : calls_)
    if (c.Op == DrawOp::TextOut && !c.Text.empty()) {
      // The recorded size, with the same formulas as TextWidth and TextHeight: keep them in step.
      const int size = c.State.FontSize;
      boxes.push_back(TextBox(c.Args[0], c.Args[1],
                              static_cast<int>(c.Text.size()) * ((size + 1) / 2), size + 2,
                              c.State.FontOrientation));
    }
  return boxes;
}

std::vector<DrawCall> RecordingSurface::Calls(DrawOp op) const {
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls_)
    if (c.Op == op) out.push_back(c);
  return out;
}

const DrawCall* RecordingSurface::FindText(const std::string& text) const {
  // The result points into the list, so a later recorded call or Clear can invalidate it.
  for (const DrawCall& c : calls_)
    if (c.Op == DrawOp::TextOut && c.Text == text) return &c;
  return nullptr;
}

}  // namespace borx
