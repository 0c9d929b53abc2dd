// borx-explorer: the window without arguments or with a model, the command
// line with a command.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli/output.hpp"
#include "platform/process.hpp"
#include "platform/safefile.hpp"
#include "texts/catalogue.hpp"
#include "window/layoutfacts.hpp"
#include "window/qtspanish.hpp"
#include "window/uborx_explorer.hpp"

namespace {

// The command line keeps stderr for its own progress and errors: the
// toolkit's note about a missing runtime folder (normal in batch jobs and
// containers) is dropped, everything else is passed on.
// A message that cannot be passed on (no memory left to format it) is
// dropped: nothing is thrown back into the toolkit.
void QuietMessages(QtMsgType type, const QMessageLogContext& context,
                   const QString& message) noexcept {
  try {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
    std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << std::endl;
  } catch (...) {
  }
}

// The window's icon: the installed theme's, or else the one built into the
// program (a build run from its folder, a theme without it).
QIcon WindowIcon() {
  QIcon builtIn;
  const QDir sizes(QStringLiteral(":/borx-explorer"));
  for (const QString& name : sizes.entryList(QDir::Files)) builtIn.addFile(sizes.filePath(name));
  return QIcon::fromTheme(QStringLiteral("borx-explorer"), builtIn);
}

// The toolkit aborts when it finds no display to open the window on: on X11
// and Wayland systems the display is named by the environment (or a
// platform chosen by the user, such as offscreen).
bool HasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: none takes the number of a closed
  // standard stream; and a stop never leaves a temporary file's name.
  borx::OpenNullOverClosedStandardDescriptors();
  borx::FinishRenamesOnStop();
  borx::RaiseOpenFileLimit();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && !borx::OpensWindow(args)) {
    if (borx::AsksForHelpOrVersion(args)) return borx::RunCommandLine(args, std::cout, std::cerr);
    // The command line renders without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QGuiApplication app(argc, argv);
    return borx::RunCommandLine(args, std::cout, std::cerr, borx::StderrIsTerminal());
  }
  if (!HasDisplay()) {
    std::cerr << "borx-explorer: "
              << borx::Say(N_("cannot open the window: no display (use 'borx-explorer report' "
                              "without one)"))
              << '\n';
    return 1;
  }
  QApplication app(argc, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(BORX_VERSION));
  // The window speaks Spanish, the toolkit's own dialogs and menus too,
  // whatever the locale.
  borx::InstallSpanishTranslation(app);
  QApplication::setWindowIcon(WindowIcon());
  // The desktop entry the window belongs to, for the desktop's own icon and name.
  QGuiApplication::setDesktopFileName(QStringLiteral("borx-explorer"));
  borx::TForm1 form;
  form.CommandLineUsage =
      QString::fromUtf8(std::string(borx::Translate(borx::kUsage, borx::Language::Spanish)));
  form.show();
  // For the tests on a real display: what the window shows of its layout.
  const QString layoutFile = qEnvironmentVariable("BORX_EXPLORER_LAYOUT");
  if (!layoutFile.isEmpty()) borx::WriteLayoutWhileShown(form, layoutFile.toStdString());
  // The first model is loaded, the others opened to compare with it.
  if (!args.empty()) {
    form.LoadFile(args[0]);
    form.CompareFiles(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return QApplication::exec();
}
