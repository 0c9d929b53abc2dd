// The chart font's engines shared by the threads that draw charts.
//
// The toolkit gives every thread its own font engines: each one matched
// against the font configuration again and each glyph rasterised again,
// several milliseconds of CPU a thread. Instead one thread, which lives as
// long as the process, makes the engines of the chart font at the sizes a
// chart draws in, and every thread that asks for them shapes, measures and
// draws its text with those engines under one lock: each glyph is
// rasterised once per process, and the pixels are the ones the toolkit's
// own text drawing makes with the same engine.
#pragma once

#include <QPainter>
#include <QString>
#include <optional>

namespace borx {

// Lets this thread's raster surfaces draw with the shared engines, making
// them first (once per process, on their own thread, while the caller
// waits). False, and nothing changed, when they cannot be made (no thread
// could be started): the thread then uses engines of its own. Needs the
// toolkit's application object.
bool ShareChartFontOnThisThread();
// Whether this thread has asked for the shared engines and they are there.
bool ChartFontSharedOnThisThread() noexcept;

// The chart font at a point size with the shared engines: the same metrics
// and pixels as the chart font's own (ChartFont, QPainter::drawText).
class SharedChartFont {
 public:
  // The shared font of that size, or nullptr when this thread does not
  // share them or the size is not among the shared ones.
  static const SharedChartFont* For(int points) noexcept;

  // What QFontMetrics gives for the chart font at this size.
  int Height() const noexcept { return height_; }
  // The text's width, or nothing when the text is not had from the shared
  // engine: a character not the font's own or one that lays out on its
  // own (controls, tabs, line breaks); such text goes to the thread's own
  // engines.
  std::optional<int> Width(const QString& text) const;
  // The text with its top left corner at the painter's origin, in its pen,
  // over a background box of Width x Height in fill when fill is valid;
  // false, and nothing drawn, when the text is not had from the shared
  // engine.
  bool Draw(QPainter& painter, const QString& text, const QColor& fill) const;

  struct Engine;
  SharedChartFont(int points, Engine* engine, int ascent, int height)
      : points_(points), engine_(engine), ascent_(ascent), height_(height) {}

 private:
  struct Laid;
  // The text laid out, from the engine's texts or now; under the lock.
  const Laid& Lay(const QString& text) const;
  int points_;
  Engine* engine_;
  int ascent_;
  int height_;
};

}  // namespace borx
