// The models named on the command line.
#include "cli/modelinput.hpp"

#include <algorithm>

#include "cli/output.hpp"
#include "platform/process.hpp"

namespace borx {

std::string ToModelInputs(const std::vector<std::string>& names, std::vector<ModelInput>& inputs) {
  for (const std::string& name : names) {
    const bool standardInput = name == "-";
    if (standardInput && std::any_of(inputs.begin(), inputs.end(),
                                     [](const ModelInput& in) { return in.IsStandardInput(); }))
      return Say(N_("the standard input '-' can be read only once (a file named - is ./-)"));
    inputs.push_back({name, standardInput ? kStandardInputPath : name});
  }
  return {};
}

// The standard input has no stable time to compare with a cache's, as a pipe.
LoadOptions LoadOptionsFor(const ModelInput& in, LoadOptions load) {
  if (in.IsStandardInput()) load.Cache = CachePolicy::TextOnly;
  return load;
}

// Not freed: the model stays reachable from here, so a leak check does not
// count it; the next command run in this process (the tests run many)
// frees it.
void KeepUntilExit(std::unique_ptr<TModeloSintetizadorBORX> model) {
  static TModeloSintetizadorBORX* kept = nullptr;
  const std::unique_ptr<TModeloSintetizadorBORX> previous(kept);
  kept = model.release();
}

}  // namespace borx
