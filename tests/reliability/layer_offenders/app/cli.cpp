// Planted: the command line includes the window and the widgets.
#include <QApplication>
#include <QCommandLineParser>
#include "app/uborx_explorer.hpp"
