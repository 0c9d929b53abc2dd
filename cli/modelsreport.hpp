// The report command: the charts of one or many models, each model's
// claim on its files checked against the models before it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace borx {

// Runs `report` (args[0]) and returns its exit status: 1 when a model
// failed. errIsTerminal: a load shows its percentage on err.
int ReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool errIsTerminal);

}  // namespace borx
