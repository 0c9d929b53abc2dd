// The shared chart font: its engines made on a thread of their own that
// never ends (its font engines and their faces are that thread's, and go
// with it), and the text laid out, measured and drawn with them under one
// lock.
#include "chart/qt/sharedchartfont.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <array>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "chart/qt/chartfont.hpp"
#include "platform/process.hpp"

namespace borx {

struct SharedChartFont::Laid {
  bool Covered = false;
  int Width = 0;
  QList<QGlyphRun> Runs;  // with the baseline at the font's ascent
};

struct SharedChartFont::Engine {
  QRawFont Raw;
  // The texts laid out so far: a chart's texts come back in every chart
  // (its axes' numbers, month names, titles), and laying one out takes far
  // longer than drawing it.
  std::unordered_map<QString, Laid> Texts;
};

namespace {

// The point sizes a chart draws text in: its text and the vertical axis
// title (10 and 14, the title also turned), the logo (8).
constexpr std::array<int, 3> kSharedPoints{10, 14, 8};

// Texts kept at most, per size: beyond that they are laid out again from
// the start (only a process that draws ever new texts gets there).
constexpr std::size_t kMaxTexts = 4096;

// Every use of the shared engines, on any thread: a font engine, its glyph
// caches and the face under it are not safe to use from two threads at once.
std::mutex& EngineLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// The shared fonts, or null when they could not be made. Never freed: the
// engines are the owning thread's, which is never joined.
struct Shared {
  std::array<SharedChartFont::Engine, kSharedPoints.size()> Engines;
  std::vector<SharedChartFont> Fonts;
};

Shared* MakeShared() {
  auto* shared = new Shared;
  // The font resolved for an image, as the surface's metrics and painter
  // resolve it (its dots per inch are the image's).
  QImage image(1, 1, QImage::Format_RGB32);
  const QString family = ChartFontFamily();
  for (std::size_t i = 0; i < kSharedPoints.size(); ++i) {
    QFont font(family);
    font.setPixelSize(std::max(1, ChartFontPixels(kSharedPoints[i])));
    const QFont onImage(font, &image);
    const QFontMetrics metrics(onImage);
    shared->Engines[i].Raw = QRawFont::fromFont(onImage);
    if (!shared->Engines[i].Raw.isValid()) {
      delete shared;
      return nullptr;
    }
    shared->Fonts.emplace_back(kSharedPoints[i], &shared->Engines[i], metrics.ascent(),
                               metrics.height());
  }
  return shared;
}

Shared* TheShared() {
  static Shared* shared = [] {
    // Under a limit of address space the room a thread's set-up holds
    // (the drawing threads', the loaders') counts on threads that end; the
    // owning thread's arena would stay taken for good, so every thread
    // makes its own engines there.
    if (AddressSpaceLimited()) return static_cast<Shared*>(nullptr);
    std::promise<Shared*> made;
    std::future<Shared*> done = made.get_future();
    try {
      // The promise goes with the thread: it is still being set when the
      // waiting thread wakes.
      std::thread([made = std::move(made)]() mutable {
        Shared* s = nullptr;
        try {
          s = MakeShared();
        } catch (...) {
        }
        made.set_value(s);
        // The engines live as long as this thread: to the process's end.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
      }).detach();
    } catch (...) {
      return static_cast<Shared*>(nullptr);
    }
    return done.get();
  }();
  return shared;
}

thread_local bool sharedHere = false;

// QFontMetrics rounds a width half up.
int RoundWidth(qreal width) { return static_cast<int>(std::floor(width + 0.5)); }

}  // namespace

bool ShareChartFontOnThisThread() {
  sharedHere = TheShared() != nullptr;
  return sharedHere;
}

bool ChartFontSharedOnThisThread() noexcept { return sharedHere; }

const SharedChartFont* SharedChartFont::For(int points) noexcept {
  if (!sharedHere) return nullptr;
  for (const SharedChartFont& font : TheShared()->Fonts)
    if (font.points_ == points) return &font;
  return nullptr;
}

const SharedChartFont::Laid& SharedChartFont::Lay(const QString& text) const {
  auto found = engine_->Texts.find(text);
  if (found != engine_->Texts.end()) return found->second;
  if (engine_->Texts.size() >= kMaxTexts) engine_->Texts.clear();
  Laid laid;
  laid.Covered = true;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7f && u < 0xa0) || c.isSurrogate() ||
        !engine_->Raw.supportsCharacter(c)) {
      laid.Covered = false;
      break;
    }
  }
  if (laid.Covered) {
    QTextLayout layout(text);
    layout.setRawFont(engine_->Raw);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    laid.Width = RoundWidth(line.horizontalAdvance());
    // The baseline where QPainter::drawText(0, ascent, text) puts it.
    const QPointF shift(0, ascent_ - line.ascent());
    laid.Runs = layout.glyphRuns();
    for (QGlyphRun& run : laid.Runs) {
      QList<QPointF> at = run.positions();
      for (QPointF& p : at) p += shift;
      run.setPositions(at);
    }
  }
  return engine_->Texts.emplace(text, std::move(laid)).first->second;
}

std::optional<int> SharedChartFont::Width(const QString& text) const {
  const std::lock_guard lock(EngineLock());
  const Laid& laid = Lay(text);
  if (!laid.Covered) return std::nullopt;
  return laid.Width;
}

bool SharedChartFont::Draw(QPainter& painter, const QString& text, const QColor& fill) const {
  const std::lock_guard lock(EngineLock());
  const Laid& laid = Lay(text);
  if (!laid.Covered) return false;
  if (fill.isValid()) painter.fillRect(QRect(0, 0, laid.Width, height_), fill);
  for (const QGlyphRun& run : laid.Runs) painter.drawGlyphRun(QPointF(0, 0), run);
  return true;
}

}  // namespace borx
