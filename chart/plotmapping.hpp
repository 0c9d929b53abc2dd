// The plot rectangle of a drawn chart and its scales against the x and the
// left axis, as a value: what a reader of the drawing (the window's tip)
// needs, without the chart's layout state.
#pragma once

namespace borx {

struct PlotMapping {
  // The plot rectangle in pixels, its edges included.
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  // The axes' ranges, and pixels per unit of each.
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  double XScale = 0, YScale = 0;

  bool Contains(int x, int y) const noexcept {
    return x >= Left && x <= Right && y >= Top && y <= Bottom;
  }
  // A failed or empty layout leaves no positive x scale (NaN included).
  bool HasXScale() const noexcept { return XScale > 0; }
  // The x value at column px, where XToPixel puts it (up to the rounding).
  double XAt(int px) const noexcept { return XMin + (static_cast<double>(px) - Left) / XScale; }
  // The left axis' value at row py; rows count downwards from the top.
  double YAt(int py) const noexcept { return YMin + (Bottom - static_cast<double>(py)) / YScale; }
};

}  // namespace borx
