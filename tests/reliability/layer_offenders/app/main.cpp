// Planted: the program includes system headers.
#include <signal.h>
#include <windows.h>
#include "cli/cli.hpp"
#include "window/uborx_explorer.hpp"
