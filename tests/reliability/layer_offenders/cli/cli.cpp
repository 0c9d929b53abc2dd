// Planted: the command line includes the window and the widgets.
#include <QApplication>
#include <QCommandLineParser>
#include "window/uborx_explorer.hpp"
