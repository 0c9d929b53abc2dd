// The models named on the command line: the name each is shown by and the
// path it is read from, how it loads, and the last one kept to the exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"

namespace borx {

// A model of the command line: the name it is shown by, and the path it is
// read from, which for `-` is the standard input's.
struct ModelInput {
  std::string Name;
  std::string Path;
  bool IsStandardInput() const { return Path != Name; }
};

// Appends the models named to inputs; returns what is wrong with them, or
// empty: the standard input is read once.
std::string ToModelInputs(const std::vector<std::string>& names, std::vector<ModelInput>& inputs);

// The load options for in: the standard input is read without a cache.
LoadOptions LoadOptionsFor(const ModelInput& in, LoadOptions load);

// Keeps the last model of a command until the process exits, which returns
// its memory at once.
void KeepUntilExit(std::unique_ptr<TModeloSintetizadorBORX> model);

}  // namespace borx
