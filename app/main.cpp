// borx-explorer: the window without arguments, the command line with them.
#include <QApplication>
#include <QGuiApplication>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/uborx_explorer.hpp"

namespace {

// The command line keeps stderr for its own progress and errors: the
// toolkit's note about a missing runtime folder (normal in batch jobs and
// containers) is dropped, everything else is passed on.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
  std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << std::endl;
}

// A file being written stays open until it is put in place, and a report
// prepares a few per core ahead: the soft limit of open files (often 1024)
// goes up to the hard one.
void RaiseOpenFileLimit() {
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &rl);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RaiseOpenFileLimit();
  if (argc > 1) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args[0] == "--version" || args[0] == "--help" || args[0] == "-h")
      return borx::RunCommandLine(args, std::cout, std::cerr);
    // The command line renders without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QGuiApplication app(argc, argv);
    return borx::RunCommandLine(args, std::cout, std::cerr, isatty(2) != 0);
  }
  QApplication app(argc, argv);
  borx::TForm1 form;
  form.show();
  return QApplication::exec();
}
