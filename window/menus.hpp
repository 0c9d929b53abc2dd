// The window's menu bar and the models it remembers having opened.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>

#include "window/settingsfile.hpp"

namespace borx {

// The models most recently loaded, newest first, kept in the settings.
class RecentModels {
 public:
  static constexpr int kMax = 10;
  explicit RecentModels(SettingsFile& settings) : settings_(settings) {}

  // The first kMax, however many the settings hold.
  QStringList List() const;
  // Puts path first (once), keeping kMax at most.
  void Add(const QString& path);
  void Remove(const QString& path);

 private:
  void Store(const QStringList& list);
  SettingsFile& settings_;
};

// The actions of the menu bar; the window connects them.
struct MainMenus {
  // Archivo
  QAction* Load;
  // Opens further models to compare with the one shown (#59), and closes
  // them.
  QAction* Compare;
  QAction* CloseCompared;
  QMenu* Recent;
  QAction* SaveChart;
  // Writes the report of the model shown, as a load does (#59).
  QAction* WriteCharts;
  QAction* OutputFolder;
  QAction* OpenFolder;
  QAction* Quit;
  // Ver
  QAction* FitAxes;
  // Whether a load writes the report into the output folder (#59).
  QAction* WriteOnLoad;
  // Ayuda
  QAction* Help;
  QAction* About;
};

// Fills the bar with Archivo, Ver and Ayuda, with the standard shortcuts.
MainMenus MakeMainMenus(QMenuBar& bar);

}  // namespace borx
