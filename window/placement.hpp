// Where the main window stands on the screen: fitted to its screen at the
// first show (again once the window manager's frame is there), and its
// geometry and state remembered in the settings as they change, to be
// restored at the next start.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include "window/settingsfile.hpp"

namespace borx {

// The window's size in a geometry the toolkit saved; empty when it holds
// none.
QSize SavedSize(const QByteArray& geometry);

class WindowPlacement {
 public:
  WindowPlacement(QMainWindow& window, SettingsFile& settings)
      : window_(window), settings_(settings) {}

  // The remembered geometry and state over the window's own, if any.
  void Restore();
  // At each show: the first fits the window on its screen.
  void Shown();
  // Remembers the geometry and state, once the window has been placed.
  void Save();

 private:
  void FitOnScreen();
  void FitWithFrame();
  // The settings' key of the geometry at the window's scale factor.
  QString GeometryKey() const;

  QMainWindow& window_;
  SettingsFile& settings_;
  bool placed_ = false;
  int frameChecks_ = 0;  // of FitWithFrame
};

}  // namespace borx
