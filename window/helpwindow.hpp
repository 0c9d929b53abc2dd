// The window's help ("Ayuda", F1) and its about box.
#pragma once

#include <QDialog>
#include <QString>

namespace borx {

// The keys the help names, as the menus name them (KeyName).
struct HelpKeys {
  QString Load;   // Cargar BORX
  QString Save;   // Guardar gráfico como...
  QString Enter;  // loads the path typed
};

// What the window does, then the command line's usage as --help prints it
// in Spanish.
QString HelpText(const QString& usage, const HelpKeys& keys);

// The program, its version and what it does.
QString AboutText(const QString& version);

// A window of its own with a help text, which stays open beside the main
// one.
class HelpWindow : public QDialog {
 public:
  HelpWindow(const QString& text, QWidget* parent);
};

}  // namespace borx
