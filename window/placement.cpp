#include "window/placement.hpp"

#include <QDataStream>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace borx {

namespace {

// How long the first show waits for the window manager's frame: 2 s.
constexpr int kFrameChecks = 40;
constexpr int kFrameCheckMs = 50;

const char* const kGeometryKey = "geometry";
const char* const kStateKey = "windowState";

}  // namespace

void WindowPlacement::Restore() {
  // The geometry remembered at this scale factor, else the one of scale 1.
  QByteArray geometry = settings_.Value(GeometryKey()).toByteArray();
  if (geometry.isEmpty()) geometry = settings_.Value(kGeometryKey).toByteArray();
  // The toolkit refuses a geometry that does not fit the screen as it is
  // now (one remembered at another scale factor): its size is taken
  // instead, and the first show fits it on the screen.
  if (!geometry.isEmpty() && !window_.restoreGeometry(geometry)) {
    const QSize size = SavedSize(geometry);
    if (!size.isEmpty()) window_.resize(size);
  }
  window_.restoreState(settings_.Value(kStateKey).toByteArray());
}

// Each scale factor remembers its own geometry, so that a run at another
// one, fitted to the screen as it is then, leaves the other's alone.
QString WindowPlacement::GeometryKey() const {
  const double ratio = window_.devicePixelRatioF();
  return ratio == 1 ? QString(kGeometryKey) : QStringLiteral("%1@%2").arg(kGeometryKey).arg(ratio);
}

QSize SavedSize(const QByteArray& geometry) {
  // The toolkit's layout: a magic number, a major and a minor version, the
  // frame's rectangle, then the normal geometry.
  QDataStream in(geometry);
  in.setVersion(QDataStream::Qt_4_0);
  quint32 magic = 0;
  quint16 major = 0, minor = 0;
  QRect frame, normal;
  in >> magic >> major >> minor >> frame >> normal;
  if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 1) return {};
  return normal.size();
}

// A window manager puts its frame around the window only after the first
// show, and says nothing when it has: the window looks for it a little
// while and is fitted again, frame included, once it is there.
void WindowPlacement::FitWithFrame() {
  frameChecks_ = 0;
  auto* timer = new QTimer(&window_);
  QObject::connect(timer, &QTimer::timeout, &window_, [this, timer] {
    const bool framed = window_.frameGeometry() != window_.geometry();
    if (framed) FitOnScreen();
    if (framed || ++frameChecks_ >= kFrameChecks) timer->deleteLater();
  });
  timer->start(kFrameCheckMs);
}

// Remembered as it changes, not only at a clean exit.
void WindowPlacement::Save() {
  if (!placed_) return;
  settings_.SetValue(GeometryKey(), window_.saveGeometry());
  settings_.SetValue(kStateKey, window_.saveState());
}

void WindowPlacement::Shown() {
  if (placed_) return;
  FitOnScreen();
  placed_ = true;
  if (window_.frameGeometry() == window_.geometry() &&
      QGuiApplication::platformName() != "offscreen")
    FitWithFrame();
}

// The documented (or remembered) place may put part of the window off a
// small screen, or one at a large scale factor: shrink the window only
// when it does not fit, then move it until it does.
void WindowPlacement::FitOnScreen() {
  const QScreen* s = window_.screen();
  if (s == nullptr || window_.isMaximized() || window_.isFullScreen()) return;
  const QRect area = s->availableGeometry();
  // From the size asked for, not the frame's: a resize may reach the
  // window later than this.
  const QRect frame = window_.frameGeometry();
  const QSize size = window_.size();
  const QSize frameExtra = frame.size() - size;
  const QSize fitted = size.boundedTo(area.size() - frameExtra).expandedTo(window_.minimumSize());
  const QSize outer = fitted + frameExtra;
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - outer.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - outer.height()));
  if (fitted != size) window_.resize(fitted);
  if (x != frame.left() || y != frame.top()) window_.move(x, y);
}

}  // namespace borx
