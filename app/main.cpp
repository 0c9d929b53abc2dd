// borx-explorer: the window without arguments, the command line with them.
#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/cli.hpp"
#include "app/uborx_explorer.hpp"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args[0] == "--version" || args[0] == "--help" || args[0] == "-h")
      return borx::RunCommandLine(args, std::cout, std::cerr);
    // The command line renders without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return borx::RunCommandLine(args, std::cout, std::cerr, isatty(2) != 0);
  }
  QApplication app(argc, argv);
  borx::TForm1 form;
  form.show();
  return QApplication::exec();
}
