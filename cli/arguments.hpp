// The arguments of the commands: the toolkit's parser behind GNU
// conventions, and the report's options, its usage and its request.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/modelinput.hpp"
#include "model/umodelosintborx.hpp"
#include "report/report.hpp"

namespace borx {

// The arguments of one command, parsed by the toolkit's parser: GNU
// conventions (grouped short options, --name=value, -- ends the options).
// Every command has -h, --help.
class CommandArguments {
 public:
  // args: the command and its arguments; they must outlive this.
  explicit CommandArguments(const std::vector<std::string>& args);
  QCommandLineParser& Parser() { return parser_; }

  // False after a usage error, which has been printed (its hint names the
  // command's own --help).
  bool Parse(std::ostream& err);
  bool Help() const { return parser_.isSet(help_); }
  bool IsSet(const QCommandLineOption& o) const { return parser_.isSet(o); }
  std::string Value(const QCommandLineOption& o) const;
  std::vector<std::string> Positional() const;

 private:
  const std::vector<std::string>& args_;
  QCommandLineParser parser_;
  const QCommandLineOption help_{QStringList{"h", "help"}};
};

// How --per-model names each model's folder: the file's stem, the name of
// the folder the file is in, or its path below the models' longest common
// folder, its extension cut.
enum class ModelFolderNaming { Stem, Parent, Path };

// How the values outside a chart's y axis are told: each on a line of its
// own, one line for each series name over the models, or not at all.
enum class AxisWarnings { Each, Summary, None };

// What the report command was asked for.
struct ReportRequest {
  ReportSettings Settings;
  LoadOptions Load;  // the loader's own thread count unless --jobs says
  bool Quiet = false;
  bool PerModel = false;  // each model's files in a folder of its own
  ModelFolderNaming Naming = ModelFolderNaming::Stem;
  // Unless given, each for one model, summed up for many.
  std::optional<AxisWarnings> AxisWarningsAsked;
  std::vector<ModelInput> Models;
};

// The report's arguments (args[0] is "report"), or the exit status of a
// usage error (printed on err) or of --help (the usage printed on out).
std::variant<ReportRequest, int> ParseReport(const std::vector<std::string>& args,
                                             std::ostream& out, std::ostream& err);

// `report --help`.
std::string ReportUsage(Language language);

}  // namespace borx
