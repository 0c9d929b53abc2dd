// The info command.
#include "cli/info.hpp"

#include <memory>

#include "cli/arguments.hpp"
#include "cli/modelinput.hpp"
#include "cli/output.hpp"
#include "model/umodelosintborx.hpp"
#include "texts/summary.hpp"

namespace borx {

// Loads one model and prints its summary, with the warnings and failures going to the error
// stream. The arguments are settled first, so a usage error returns 2 before a model is opened; a
// std::exception from the load or the printing returns 1.
const char* const kInfoUsage =
    N_("Usage: borx-explorer info [options] MODEL\n"
       "\n"
       "Loads a model as the window does (a text read rewrites the cache) and\n"
       "prints its header, series, filters, state variables and whether the\n"
       "cache served.\n"
       "\n"
       "Options:\n"
       "  --no-cache  read the text only: the cache is neither used nor written\n"
       "  -h, --help  this text\n"
       "\n"
       "Exit status: 0 success, 1 a model error, 2 bad usage.\n");

int InfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandArguments a(args);
  const QCommandLineOption noCache("no-cache");
  a.Parser().addOption(noCache);
  if (!a.Parse(err)) return 2;
  // Asked before the models are counted, so `info -h` needs no model.
  if (a.Help()) {
    out << Say(kInfoUsage);
    return 0;
  }
  const std::vector<std::string> models = a.Positional();
  if (models.empty()) return UsageError(err, Say(N_("info needs a model file")), args[0]);
  if (models.size() > 1)
    return UsageError(err, Say(N_("info takes one model file, not also %1$s"), {Quoted(models[1])}),
                      args[0]);
  std::vector<ModelInput> inputs;
  // The returned message can be ignored: it reports a second `-`, and exactly one name is left
  // here.
  ToModelInputs(models, inputs);
  const ModelInput& in = inputs[0];
  LoadOptions load;
  if (a.IsSet(noCache)) load.Cache = CachePolicy::TextOnly;
  try {
    // LoadOptionsFor forces TextOnly for `-`, even without --no-cache.
    auto m = std::make_unique<TModeloSintetizadorBORX>(in.Path, LoadOptionsFor(in, load));
    m->WriteCache();
    PrintWarnings(err, *m);
    WriteModelSummary(out, in.Name, *m, CliLanguage());
    // Comes last because it takes ownership: m is null afterwards.
    KeepUntilExit(std::move(m));
    return 0;
  } catch (std::exception& e) {
    PrintModelFailure(err, in, false, e);
    return 1;
  }
}

}  // namespace borx
