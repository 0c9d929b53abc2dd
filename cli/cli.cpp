#include "cli/cli.hpp"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <variant>

#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/filereader.hpp"
#include "platform/numtext.hpp"
#include "platform/process.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"
#include "report/chartdrawers.hpp"
#include "report/outputfolder.hpp"
#include "report/report.hpp"
#include "texts/messages.hpp"
#include "texts/summary.hpp"

namespace borx {

const char* const kUsage =
    "Usage:\n"
    "  borx-explorer [MODEL]                  open the window (with MODEL loaded)\n"
    "  borx-explorer report [options] MODEL...\n"
    "  borx-explorer info [--no-cache] MODEL\n"
    "  borx-explorer COMMAND --help | --help | --version\n"
    "\n"
    "report  loads each model (from its cache when the cache is newer, otherwise\n"
    "        from the text, which rewrites the cache) and writes, for every\n"
    "        series, PerfilDiarioEstacional_NAME.jpg and PerfilAnual_NAME.jpg\n"
    "        (or PNG, SVG, PDF and CSV files with --format) into DIR (default: the\n"
    "        fixed folder $HOME/basura/), creating DIR when missing.\n"
    "info    loads a model as the window does and prints its summary.\n"
    "\n"
    "Exit status: 0 success, 1 a model or output error, 2 bad usage.\n";

namespace {

const char* const kReportUsage =
    "Usage: borx-explorer report [options] MODEL...\n"
    "\n"
    "Loads each model (from its cache when the cache is newer, otherwise from\n"
    "the text, which rewrites the cache) and writes, for every series,\n"
    "PerfilDiarioEstacional_NAME.jpg and PerfilAnual_NAME.jpg into the output\n"
    "folder, creating it when missing.\n"
    "\n"
    "Options:\n"
    "  -o, --output DIR  output folder (default: the fixed folder $HOME/basura/)\n"
    "  --format LIST     the files of each chart, a comma-separated list of jpg, png,\n"
    "                    svg, pdf and csv (default: jpg); each is named like the\n"
    "                    JPEG with its own extension (csv: the chart's numbers)\n"
    "  --fit-axes        fit each y axis to the chart's values instead of the fixed\n"
    "                    range (values outside the fixed range are warned of)\n"
    "  --csv             also write each chart's numbers as NAME.csv beside its image\n"
    "  --per-model       each model's files into DIR/STEM/, STEM being the model's\n"
    "                    file name without its last extension\n"
    "  --jobs N          series drawn at once, and threads of the load\n"
    "                    (default: the number of cores)\n"
    "  -q, --quiet       no progress on stderr\n"
    "  --no-cache        read the text only: the cache is neither used nor written\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status: 0 success, 1 a model or output error, 2 bad usage.\n";

const char* const kInfoUsage =
    "Usage: borx-explorer info [options] MODEL\n"
    "\n"
    "Loads a model as the window does (a text read rewrites the cache) and\n"
    "prints its header, series, filters, state variables and whether the\n"
    "cache served.\n"
    "\n"
    "Options:\n"
    "  --no-cache  read the text only: the cache is neither used nor written\n"
    "  -h, --help  this text\n"
    "\n"
    "Exit status: 0 success, 1 a model error, 2 bad usage.\n";

// One line naming what was wrong, and where to look.
int UsageError(std::ostream& err, const std::string& problem) {
  err << "borx-explorer: " << Printable(problem) << "\nTry 'borx-explorer --help'.\n";
  return 2;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// An argument's bytes as the toolkit's text and back: one character a byte,
// so that every argument keeps its own bytes (a path need not be UTF-8) and
// the parser still sees the ASCII of the options.
QString FromBytes(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

// The arguments of one command, parsed by the toolkit's parser: GNU
// conventions (grouped short options, --name=value, -- ends the options).
class CommandArguments {
 public:
  explicit CommandArguments(const std::vector<std::string>& args) : args_(args) {
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser_.addOption(help_);
  }
  QCommandLineParser& Parser() { return parser_; }

  // False after a usage error, which has been printed.
  bool Parse(std::ostream& err) {
    QStringList list{QStringLiteral("borx-explorer")};
    for (std::size_t i = 1; i < args_.size(); ++i) list << FromBytes(args_[i]);
    if (parser_.parse(list)) return true;
    const QStringList unknown = parser_.unknownOptionNames();
    if (!unknown.isEmpty()) {
      const std::string name = ToBytes(unknown.first());
      UsageError(err, "unknown option " + Quoted((name.size() == 1 ? "-" : "--") + name));
    } else {
      std::string text = ToBytes(parser_.errorText());  // "Missing value after '-o'."
      if (!text.empty() && text.back() == '.') text.pop_back();
      if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      UsageError(err, text);
    }
    return false;
  }
  bool Help() const { return parser_.isSet(help_); }
  bool IsSet(const QCommandLineOption& o) const { return parser_.isSet(o); }
  std::string Value(const QCommandLineOption& o) const { return ToBytes(parser_.value(o)); }
  std::vector<std::string> Positional() const {
    std::vector<std::string> out;
    for (const QString& p : parser_.positionalArguments()) out.push_back(ToBytes(p));
    return out;
  }

 private:
  const std::vector<std::string>& args_;
  QCommandLineParser parser_;
  const QCommandLineOption help_{QStringList{"h", "help"}};
};

// "borx-explorer: FILE:LINE: series NAME: message", each part when there is one.
void PrintError(std::ostream& err, const ErrorDescription& d) {
  std::string line = "borx-explorer: ";
  if (!d.File.empty()) {
    line += d.File;
    if (d.Line > 0) line += ':' + std::to_string(d.Line);
    line += ": ";
  }
  if (!d.Series.empty()) line += "series " + d.Series + ": ";
  err << line << d.Message << '\n';
}

void PrintError(std::ostream& err, const std::exception& e) { PrintError(err, Describe(e)); }

// The last model of a command is not freed: the process exits right after,
// which returns its memory at once. It stays reachable from here, so a leak
// check does not count it; the next command run in this process (the tests
// run many) frees it.
void KeepUntilExit(std::unique_ptr<TModeloSintetizadorBORX> model) {
  static TModeloSintetizadorBORX* kept = nullptr;
  const std::unique_ptr<TModeloSintetizadorBORX> previous(kept);
  kept = model.release();
}

// A model of the command line: the name it is shown by, and the path it is
// read from, which for `-` is the standard input's.
struct ModelInput {
  std::string Name;
  std::string Path;
  bool IsStandardInput() const { return Path != Name; }
};

// The models named, or what is wrong with them: the standard input is
// read once.
std::string ToModelInputs(const std::vector<std::string>& names, std::vector<ModelInput>& inputs) {
  for (const std::string& name : names) {
    const bool standardInput = name == "-";
    if (standardInput && std::any_of(inputs.begin(), inputs.end(),
                                     [](const ModelInput& in) { return in.IsStandardInput(); }))
      return "the standard input '-' can be read only once (a file named - is ./-)";
    inputs.push_back({name, standardInput ? kStandardInputPath : name});
  }
  return {};
}

// The standard input has no stable time to compare with a cache's, as a pipe.
LoadOptions LoadOptionsFor(const ModelInput& in, LoadOptions load) {
  if (in.IsStandardInput()) load.Cache = CachePolicy::TextOnly;
  return load;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// "borx-explorer: warning: TEXT".
void PrintWarning(std::ostream& err, const std::string& text) {
  err << "borx-explorer: warning: " << text << '\n';
}

// "borx-explorer: warning: FILE: message" for each thing the load got past.
void PrintWarnings(std::ostream& err, const TModeloSintetizadorBORX& m) {
  for (const LoadWarning& w : m.Warnings()) PrintWarning(err, WarningText(w));
}

// A model's failure on stderr: a load's error where it was found (the
// model file when nothing nearer is known); a report's error names the
// model, and the series where there is one (an error in a file the report
// wrote names that file in its message). The standard input is `-`.
void PrintModelFailure(std::ostream& err, const ModelInput& in, bool loaded,
                       std::exception& failure) {
  auto* e = dynamic_cast<Error*>(&failure);
  if (e == nullptr) return PrintError(err, failure);
  e->SetLocation(in.Path, 0);
  ErrorDescription d = Describe(*e);
  if (loaded && e->FileName() != in.Path) {
    d.File = Printable(in.Name);
    d.Line = 0;
  }
  if (in.IsStandardInput()) {
    ReplaceAll(d.File, in.Path, in.Name);
    ReplaceAll(d.Message, in.Path, in.Name);
  }
  PrintError(err, d);
}

const QCommandLineOption kNoCache{"no-cache"};

int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandArguments a(args);
  a.Parser().addOption(kNoCache);
  if (!a.Parse(err)) return 2;
  if (a.Help()) {
    out << kInfoUsage;
    return 0;
  }
  const std::vector<std::string> models = a.Positional();
  if (models.empty()) return UsageError(err, "info needs a model file");
  if (models.size() > 1)
    return UsageError(err, "info takes one model file, not also " + Quoted(models[1]));
  std::vector<ModelInput> inputs;
  ToModelInputs(models, inputs);
  const ModelInput& in = inputs[0];
  LoadOptions load;
  if (a.IsSet(kNoCache)) load.Cache = CachePolicy::TextOnly;
  try {
    auto m = std::make_unique<TModeloSintetizadorBORX>(in.Path, LoadOptionsFor(in, load));
    PrintWarnings(err, *m);
    WriteModelSummary(out, in.Name, *m);
    KeepUntilExit(std::move(m));
    return 0;
  } catch (std::exception& e) {
    PrintModelFailure(err, in, false, e);
    return 1;
  }
}

// The formats of --format LIST in their order, once each, or what is wrong
// with the list.
std::string ParseFormats(const std::string& list, std::vector<OutputFormat>& formats) {
  formats.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    const std::optional<OutputFormat> f = FormatNamed(name);
    if (!f)
      return "--format " + Quoted(list) + ": " +
             (name.empty() ? "an empty format" : "unknown format " + Quoted(name)) +
             " (use jpg, png, svg, pdf or csv)";
    if (std::find(formats.begin(), formats.end(), *f) == formats.end()) formats.push_back(*f);
    if (comma == list.size()) return {};
    start = comma + 1;
  }
}

// The number of --jobs N, or what is wrong with it.
std::string ParseJobs(const std::string& n, int& jobs) {
  const bool number = TryStrToInt(n, jobs);
  // Only digits that do not convert are a number beyond the int range.
  if (!number && !n.empty() && n.find_first_not_of("0123456789") == std::string::npos)
    return "--jobs " + Quoted(n) + " is too large (at most 2147483647)";
  if (!number || jobs < 1) return "--jobs needs a number of 1 or more, not " + Quoted(n);
  return {};
}

// What the report command was asked for.
struct ReportRequest {
  ReportOptions Options;
  LoadOptions Load;  // the loader's own thread count unless --jobs says
  bool Quiet = false;
  bool PerModel = false;  // each model's files in a folder of its own
  std::vector<ModelInput> Models;
};

// The report's arguments, or the exit status of a usage error (printed) or
// of --help.
std::variant<ReportRequest, int> ParseReport(const std::vector<std::string>& args,
                                             std::ostream& out, std::ostream& err) {
  CommandArguments a(args);
  const QCommandLineOption output(QStringList{"o", "output"}, "", "DIR");
  const QCommandLineOption csv("csv");
  const QCommandLineOption format("format", "", "LIST");
  const QCommandLineOption fitAxes("fit-axes");
  const QCommandLineOption jobs("jobs", "", "N");
  const QCommandLineOption quiet(QStringList{"q", "quiet"});
  const QCommandLineOption perModel("per-model");
  a.Parser().addOptions({output, csv, format, fitAxes, jobs, quiet, perModel, kNoCache});
  if (!a.Parse(err)) return 2;
  if (a.Help()) {
    out << kReportUsage;
    return 0;
  }
  ReportRequest r;
  ReportOptions& o = r.Options;
  o.Jobs = WorkQueue::Cores();
  if (a.IsSet(output)) {
    o.Folder = a.Value(output);
    if (o.Folder.empty()) return UsageError(err, "the output folder '' is empty");
    if (o.Folder.back() != '/') o.Folder += '/';
  } else if (HomeFolder().empty()) {
    return UsageError(err,
                      "HOME is not set, so there is no $HOME/basura/: give the output folder "
                      "with -o DIR");
  }
  if (a.IsSet(format))
    if (const std::string problem = ParseFormats(a.Value(format), o.Formats); !problem.empty())
      return UsageError(err, problem);
  if (a.IsSet(csv) &&
      std::find(o.Formats.begin(), o.Formats.end(), OutputFormat::Csv) == o.Formats.end())
    o.Formats.push_back(OutputFormat::Csv);
  o.FitAxes = a.IsSet(fitAxes);
  if (a.IsSet(jobs)) {
    if (const std::string problem = ParseJobs(a.Value(jobs), o.Jobs); !problem.empty())
      return UsageError(err, problem);
    r.Load.Threads = o.Jobs;
  }
  r.Quiet = a.IsSet(quiet);
  r.PerModel = a.IsSet(perModel);
  if (a.IsSet(kNoCache)) r.Load.Cache = CachePolicy::TextOnly;
  if (const std::string problem = ToModelInputs(a.Positional(), r.Models); !problem.empty())
    return UsageError(err, problem);
  if (r.Models.empty()) return UsageError(err, "report needs at least one model file");
  return r;
}

// The files of a run by the name each was first given: the name of an
// earlier model that is the same file as in (whatever the path or link),
// or null after recording in's file.
using SeenFiles = std::vector<std::pair<FileIdentity, std::string>>;
const std::string* EarlierName(const ModelInput& in, SeenFiles& seen) {
  const std::optional<FileIdentity> file = IdentityOf(in.Path);
  if (!file) return nullptr;
  for (const auto& [earlier, name] : seen)
    if (earlier == *file) return &name;
  seen.emplace_back(*file, in.Name);
  return nullptr;
}

// Refuses a model whose series would replace the charts an earlier model
// of the run wrote (writtenBy: the model that wrote each series name), and
// records its own series.
void ClaimSeriesNames(const TModeloSintetizadorBORX& m, const std::string& path,
                      std::map<std::string, std::string>& writtenBy) {
  for (int i = 0; i < m.SeriesCount; ++i) {
    const auto it = writtenBy.find(m.SeriesNames[i]);
    if (it != writtenBy.end() && it->second != path) {
      Error e("its charts would replace those that " + Utf8ToCp1252(it->second) +
              " wrote (--per-model gives each model a folder of its own); nothing of this "
              "model is written");
      e.SetSeries(m.SeriesNames[i]);
      throw e;
    }
  }
  for (int i = 0; i < m.SeriesCount; ++i) writtenBy.emplace(m.SeriesNames[i], path);
}

// The folder of a model's files with --per-model: the model's file name
// without its last extension ("stdin" for standard input or a descriptor;
// the whole name when nothing is left).
std::string ModelStem(const ModelInput& in) {
  if (in.IsStandardInput() || IsDescriptorOrDevicePath(in.Path)) return "stdin";
  const std::string name = in.Name.substr(in.Name.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Refuses a model whose folder an earlier model of the run has
// (takenBy: the model of each folder), and records its own.
void ClaimStem(const ModelInput& in, std::map<std::string, std::string>& takenBy) {
  const std::string stem = ModelStem(in);
  const auto [it, isNew] = takenBy.emplace(stem, in.Name);
  if (!isNew)
    throw Error("its files would go to the folder " + Utf8ToCp1252(stem) + "/ of " +
                Utf8ToCp1252(it->second) + "; nothing of this model is written");
}

// A report over the models of the request, on stdout one line for each
// model written, on stderr its progress unless quiet, its warnings and
// errors. The exit status: 1 when a model failed.
class ModelsReport {
 public:
  ModelsReport(const ReportRequest& r, std::ostream& out, std::ostream& err, bool errIsTerminal)
      : r_(r), out_(out), err_(err), terminal_(errIsTerminal) {}

  int Run(WorkQueue* drawers) {
    ReportOptions options = r_.Options;
    options.Drawers = drawers;
    // Warned of also with -q, as the load's warnings are.
    options.Warning = [this](const std::string& series, const AxisWarning& w) {
      PrintWarning(err_, Printable(Name()) + ": series " + PrintableName(series) + ": " +
                             AxisWarningText(w));
    };
    options.ThreadWarning = [this](int started, int wanted, const std::string& reason) {
      PrintWarning(err_, ThreadShortfallText(started, wanted, reason));
    };
    if (!r_.Quiet)
      options.Progress = [this](int i, const std::string& name) {
        err_ << "borx-explorer: [" << i + 1 << '/' << series_ << "] " << PrintableName(name)
             << '\n';
      };
    RunModelsReport(static_cast<int>(r_.Models.size()), Steps(), options);
    return status_;
  }

 private:
  const ModelInput& Input(int i) const { return r_.Models[static_cast<std::size_t>(i)]; }
  // The name of the model being written, as given.
  const std::string& Name() const { return Input(current_).Name; }

  ModelSteps Steps() {
    ModelSteps steps;
    steps.Load = [this](int i, const std::function<void(int)>& progress,
                        const std::atomic<bool>* stop) { return Load(i, progress, stop); };
    steps.Accept = [this](int i, TModeloSintetizadorBORX& m) {
      if (!r_.PerModel) ClaimSeriesNames(m, Input(i).Name, writtenBy_);
      m.WritePendingCache();
    };
    if (r_.PerModel) steps.MakeFolder = [this](int i) { return MakeModelFolder(i); };
    steps.Begin = [this](int i) { Begin(i); };
    steps.Loading = [this](int, int percent) {
      err_ << "\rborx-explorer: loading " << Printable(Name()) << ' ' << percent << '%'
           << std::flush;
      lineOpen_ = true;
    };
    steps.Loaded = [this](int, const TModeloSintetizadorBORX& m) {
      EndLine();
      series_ = m.SeriesCount;
      PrintWarnings(err_, m);
    };
    steps.End = [this](int i, std::unique_ptr<TModeloSintetizadorBORX> m,
                       std::exception_ptr failure) { End(i, std::move(m), failure); };
    return steps;
  }

  // On the loading thread, in model order.
  std::unique_ptr<TModeloSintetizadorBORX> Load(int i, const std::function<void(int)>& progress,
                                                const std::atomic<bool>* stop) {
    const ModelInput& in = Input(i);
    if (r_.PerModel) ClaimStem(in, takenBy_);
    LoadOptions load = LoadOptionsFor(in, r_.Load);
    load.CacheLater = true;
    // The series of the models before wait for this load.
    if (r_.Models.size() > 1) load.AutoThreads = kMaxLoadThreads;
    load.Stop = stop;
    if (!r_.Quiet && terminal_) load.Progress = progress;
    return std::make_unique<TModeloSintetizadorBORX>(in.Path, load);
  }

  std::string FolderOf(int i) const {
    return r_.PerModel ? r_.Options.Folder + ModelStem(Input(i)) + '/' : r_.Options.Folder;
  }

  // On the calling thread, ahead of the model being written.
  std::string MakeModelFolder(int i) const {
    const std::string folder = FolderOf(i);
    if (const std::string problem = MakeOutputFolder(folder); !problem.empty())
      throw Error(Utf8ToCp1252(problem));
    return folder;
  }

  void Begin(int i) {
    current_ = i;
    if (!r_.Quiet)
      err_ << "borx-explorer: model " << i + 1 << " of " << r_.Models.size() << ": "
           << Printable(Name()) << '\n';
  }

  void End(int i, std::unique_ptr<TModeloSintetizadorBORX> m, std::exception_ptr failure) {
    if (failure) {
      const bool loaded = m != nullptr;
      if (!loaded) EndLine();
      try {
        std::rethrow_exception(failure);
      } catch (std::exception& e) {
        PrintModelFailure(err_, Input(i), loaded, e);
      }
      status_ = 1;
    } else {
      // A chart counts once whatever its formats; numbers alone are files.
      const std::vector<OutputFormat>& formats = r_.Options.Formats;
      const bool csvOnly = std::all_of(formats.begin(), formats.end(),
                                       [](OutputFormat f) { return f == OutputFormat::Csv; });
      out_ << Printable(Name()) << ": " << 2 * m->SeriesCount
           << (csvOnly ? " CSV files written to " : " charts written to ") << Printable(FolderOf(i))
           << '\n';
    }
    if (i + 1 == static_cast<int>(r_.Models.size()) && m) KeepUntilExit(std::move(m));
  }

  // Ends the line a load's percentage rewrites.
  void EndLine() {
    if (lineOpen_) err_ << '\n';
    lineOpen_ = false;
  }

  const ReportRequest& r_;
  std::ostream& out_;
  std::ostream& err_;
  const bool terminal_;
  int current_ = 0;  // the model being written
  int series_ = 0;   // its series
  bool lineOpen_ = false;
  int status_ = 0;
  std::map<std::string, std::string> writtenBy_;  // on the loading thread
  std::map<std::string, std::string> takenBy_;    // on the loading thread
};

int Report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
  std::variant<ReportRequest, int> parsed = ParseReport(args, out, err);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  ReportRequest& r = std::get<ReportRequest>(parsed);
  if (const std::string problem = MakeOutputFolder(r.Options.Folder); !problem.empty()) {
    err << "borx-explorer: " << problem << '\n';
    return 1;
  }
  // A file given twice is reported once, before anything else is checked.
  SeenFiles seen;
  std::vector<ModelInput> models;
  for (ModelInput& in : r.Models) {
    if (const std::string* first = EarlierName(in, seen))
      PrintWarning(
          err, Printable(in.Name) + ": the same file as " + Printable(*first) + ", reported once");
    else
      models.push_back(std::move(in));
  }
  r.Models = std::move(models);
  // The charts are drawn and encoded on a few threads that set up their
  // fonts while the first model loads; the series' statistics and the
  // files' writing go to the report's workers.
  const std::unique_ptr<WorkQueue> drawers = StartChartDrawers(
      std::min(r.Options.Jobs, r.Models.size() > 1 ? kManyModelChartDrawers : kChartDrawers));
  if (!drawers->Shortfall().empty()) PrintWarning(err, drawers->Shortfall());
  return ModelsReport(r, out, err, errIsTerminal).Run(drawers.get());
}

// The first of --help, -h and --version before any --, or null: it is
// answered whatever else the line holds.
const std::string* HelpOrVersion(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h" || a == "--version") return &a;
  }
  return nullptr;
}

// The usage of the command asked about, or the version.
int Answer(const std::string& asked, const std::string& command, std::ostream& out) {
  if (asked == "--version")
    out << "borx-explorer " << BORX_VERSION << '\n';
  else if (command == "report")
    out << kReportUsage;
  else if (command == "info")
    out << kInfoUsage;
  else
    out << kUsage;
  return 0;
}

bool IsCommand(const std::string& arg) { return arg == "report" || arg == "info"; }

// One word that is neither a command nor an existing file is a mistyped
// command rather than a model: a model is named by a path or a file name
// with its extension.
bool IsMistypedCommand(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-' || IsCommand(args[0])) return false;
  std::error_code ec;
  return args[0].find_first_of("/.") == std::string::npos && !std::filesystem::exists(args[0], ec);
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool errIsTerminal) {
  if (args.empty()) return UsageError(err, "no command");
  const std::string& cmd = args[0];
  if (const std::string* asked = HelpOrVersion(args)) return Answer(*asked, cmd, out);
  if (cmd == "report") return Report(args, out, err, errIsTerminal);
  if (cmd == "info") return Info(args, out, err);
  if (IsMistypedCommand(args))
    return UsageError(err, "unknown command or missing model " + Quoted(cmd));
  return UsageError(err, "unknown command " + Quoted(cmd));
}

// Passes every write on to the stream buffer it wraps, keeping the errno of
// the first that failed: the files a report reads and writes afterwards
// would overwrite it.
class FirstWriteError : public std::streambuf {
 public:
  explicit FirstWriteError(std::streambuf* target) : target_(target) {}
  int Error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    errno = 0;
    const std::streamsize written = target_->sputn(s, n);
    if (written < n) Failed();
    return written;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    errno = 0;
    const int result = target_->pubsync();
    if (result != 0) Failed();
    return result;
  }

 private:
  void Failed() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  }
  std::streambuf* target_;
  int error_ = 0;
};

}  // namespace

bool OpensWindow(const std::vector<std::string>& args) {
  return args.size() == 1 && !args[0].empty() && args[0][0] != '-' && !IsCommand(args[0]) &&
         !IsMistypedCommand(args);
}

bool AsksForHelpOrVersion(const std::vector<std::string>& args) {
  return HelpOrVersion(args) != nullptr;
}

// The standard output is checked after its last write: a full disk or a
// closed pipe is a failure, not a silent success.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  FirstWriteError checked(out.rdbuf());
  std::ostream checkedOut(&checked);
  const int status = RunCommand(args, checkedOut, err, errIsTerminal);
  checkedOut.flush();
  if (checked.Error() == 0) return status;
  err << "borx-explorer: write error: " << std::strerror(checked.Error()) << '\n';
  return 1;
}

}  // namespace borx
