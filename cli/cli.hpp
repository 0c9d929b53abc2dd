// The command line: the load action and report without a window, and a
// summary of a model.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace borx {

// Runs the command given by args (without the program name) and returns the
// exit status: 0 success, 1 a model or output error, 2 bad usage.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);

// Whether the arguments ask for the window with models loaded: arguments
// that are neither a command nor options (`borx-explorer MODEL...`, as a
// file manager starts it; the first is loaded, the others opened to compare
// with it), nor a single word that names no file (a mistyped command).
bool OpensWindow(const std::vector<std::string>& args);

// Whether the line asks for a usage or the version, which is answered
// without looking at the rest.
bool AsksForHelpOrVersion(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace borx
