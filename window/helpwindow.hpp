// The window's help ("Ayuda", F1) and its about box, and the toolkit's own
// texts in Spanish.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QString>

namespace borx {

// What the window does, then the command line's usage as --help prints it.
QString HelpText(const QString& usage);

// The program, its version and what it does.
QString AboutText(const QString& version);

// A window of its own with HelpText, which stays open beside the main one.
class HelpWindow : public QDialog {
 public:
  HelpWindow(const QString& usage, QWidget* parent);
};

// Loads Qt's Spanish translation (qtbase_es) into app, whatever the
// locale: the window speaks Spanish, Qt's own dialogs and menus too.
// False when it is not installed (qt6-translations-l10n).
bool InstallSpanishTranslation(QCoreApplication& app);

}  // namespace borx
