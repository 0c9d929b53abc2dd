// The toolkit's own texts in Spanish, for the window only: its translation,
// with the few texts that translation has under another name; the locale it
// words file types, sizes and dates in; its file dialog as the window runs
// it; the names of keys.
#pragma once

#include <QCoreApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QString>
#include <optional>
#include <string>

namespace borx {

// Qt's Spanish translation (qtbase_es) installed into app, whatever the
// locale, once a process: the window speaks Spanish, Qt's own dialogs and
// menus too. Beside it the texts qtbase_es translates only where Qt kept
// them before (a file's type "Folder"), and Spanish (Spain) as the default
// locale, in which Qt words what it takes from the default locale (the file
// dialog's file types). No number of the window or of its files comes from a
// Qt locale: they come from the process's format settings
// (platform/formatsettings.hpp). False when qtbase_es is not installed
// (qt6-translations-l10n).
bool InstallSpanishTranslation(QCoreApplication& app);

// dialog as the window opens each of its file dialogs: Qt's own, on every
// desktop (a desktop's dialog would speak the desktop's language, and ask
// about a name as typed, #48), with its sizes and dates in the default
// locale: Qt words them in the system's locale (the user's, English under
// C), which the program never changes.
void PrepareFileDialog(QFileDialog& dialog);
// The file or folder dialog chose, run to its end: nothing when cancelled.
std::optional<std::string> Chosen(QFileDialog& dialog);

// A key sequence as the menus name it: Qt's native text, "Control+O" in
// Spanish.
QString KeyName(const QKeySequence& keys);

}  // namespace borx
