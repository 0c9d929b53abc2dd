// The info command: a model loaded as the window loads it, and its summary.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace borx {

// `info --help`.
extern const char* const kInfoUsage;

// Runs `info` (args[0]) and returns its exit status.
int InfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace borx
