/*
 * Builds the menu bar and keeps the list of recently loaded models. MakeMainMenus creates the
 * actions and hands them back unconnected, with their starting states set. RecentModels holds no
 * copy of its list: each change reads it from the settings, edits it and stores it again.
 */
#include "window/menus.hpp"

#include <QKeySequence>

namespace borx {

namespace {

// Reading and storing share this key; a list stored under another name would no longer be found.
const char* const kRecentKey = "recentModels";

// The platform's standard keys; where it has none (a desktop without its
// own key scheme), the usual one.
QAction* AddAction(QMenu& menu, const QString& text, QKeySequence::StandardKey key,
                   const QKeySequence& usual) {
  QAction* action = menu.addAction(text);
  action->setShortcuts(key);
  if (action->shortcuts().isEmpty()) action->setShortcut(usual);
  return action;
}

}  // namespace

QStringList RecentModels::List() const {
  // A longer stored list is cut here, and the next Add or Remove writes the cut list back.
  return settings_.Value(kRecentKey).toStringList().mid(0, kMax);
}

void RecentModels::Add(const QString& path) {
  QStringList list = List();
  // Removing comes before prepending, or the new entry would go too. With ten models, a known path
  // leaves nine and returns to ten; a new one makes eleven and the oldest drops off. Paths are
  // compared as exact strings.
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > kMax) list.removeLast();
  Store(list);
}

void RecentModels::Remove(const QString& path) {
  QStringList list = List();
  list.removeAll(path);
  Store(list);
}

void RecentModels::Store(const QStringList& list) {
  settings_.SetValue(kRecentKey, list);
  // Saved with every change, not left for the program's end.
  settings_.Save();
}

// The menus belong to the bar and the actions to their menus, so the pointers returned own nothing
// and are valid only while the bar lives.
MainMenus MakeMainMenus(QMenuBar& bar) {
  MainMenus m{};
  QMenu* file = bar.addMenu(QStringLiteral("&Archivo"));
  m.Load = AddAction(*file, QStringLiteral("Cargar BORX..."), QKeySequence::Open,
                     QKeySequence(Qt::CTRL | Qt::Key_O));
  m.Compare = file->addAction(QStringLiteral("Abrir para comparar..."));
  m.CloseCompared = file->addAction(QStringLiteral("Cerrar las comparaciones"));
  // Starts disabled, as does WriteCharts; whoever receives the actions has to enable them.
  m.CloseCompared->setEnabled(false);
  m.Recent = file->addMenu(QStringLiteral("Modelos recientes"));
  m.SaveChart = AddAction(*file, QStringLiteral("Guardar gráfico como..."), QKeySequence::Save,
                          QKeySequence(Qt::CTRL | Qt::Key_S));
  m.WriteCharts = file->addAction(QStringLiteral("Escribir los gráficos"));
  m.WriteCharts->setEnabled(false);
  m.OutputFolder = file->addAction(QStringLiteral("Carpeta de salida..."));
  m.OpenFolder = file->addAction(QStringLiteral("Abrir carpeta"));
  file->addSeparator();
  m.Quit = AddAction(*file, QStringLiteral("Salir"), QKeySequence::Quit,
                     QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* view = bar.addMenu(QStringLiteral("&Ver"));
  m.FitAxes = view->addAction(QStringLiteral("Ejes ajustados"));
  m.FitAxes->setCheckable(true);
  m.WriteOnLoad = view->addAction(QStringLiteral("Escribir los gráficos al cargar"));
  m.WriteOnLoad->setCheckable(true);
  // Checked before anything can be connected, so this sets off no handler.
  m.WriteOnLoad->setChecked(true);

  // The mnemonic is the y, since Archivo already takes the A.
  QMenu* help = bar.addMenu(QStringLiteral("A&yuda"));
  m.Help = AddAction(*help, QStringLiteral("Ayuda"), QKeySequence::HelpContents,
                     QKeySequence(Qt::Key_F1));
  m.About = help->addAction(QStringLiteral("Acerca de"));
  return m;
}

}  // namespace borx
