#include "cli/cli.hpp"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <variant>

#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/numtext.hpp"
#include "platform/workqueue.hpp"
#include "report/messages.hpp"
#include "report/summary.hpp"
#include "reportfiles/chartdrawers.hpp"
#include "reportfiles/outputfolder.hpp"
#include "reportfiles/report.hpp"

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
    "        (or PNG, SVG and PDF files with --format) into DIR (default: the\n"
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
    "                    svg and pdf (default: jpg); each is named like the JPEG\n"
    "                    with its own extension\n"
    "  --fit-axes        fit each y axis to the chart's values instead of the fixed\n"
    "                    range (values outside the fixed range are warned of)\n"
    "  --csv             also write each chart's numbers as NAME.csv beside its image\n"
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
    for (std::size_t i = 1; i < args_.size(); ++i) list << QString::fromStdString(args_[i]);
    if (parser_.parse(list)) return true;
    const QStringList unknown = parser_.unknownOptionNames();
    if (!unknown.isEmpty()) {
      const std::string name = unknown.first().toStdString();
      UsageError(err, "unknown option " + Quoted((name.size() == 1 ? "-" : "--") + name));
    } else {
      std::string text = parser_.errorText().toStdString();  // "Missing value after '-o'."
      if (!text.empty() && text.back() == '.') text.pop_back();
      if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      UsageError(err, text);
    }
    return false;
  }
  bool Help() const { return parser_.isSet(help_); }
  bool IsSet(const QCommandLineOption& o) const { return parser_.isSet(o); }
  std::string Value(const QCommandLineOption& o) const { return Raw(parser_.value(o)); }
  std::vector<std::string> Positional() const {
    std::vector<std::string> out;
    for (const QString& p : parser_.positionalArguments()) out.push_back(Raw(p));
    return out;
  }

 private:
  // The argument's own bytes: a path need not be valid UTF-8.
  std::string Raw(const QString& value) const {
    for (std::size_t i = 1; i < args_.size(); ++i) {
      const std::string& a = args_[i];
      if (QString::fromStdString(a) == value) return a;
      const std::size_t eq = a.find('=');
      if (a.rfind("--", 0) == 0 && eq != std::string::npos &&
          QString::fromStdString(a.substr(eq + 1)) == value)
        return a.substr(eq + 1);
    }
    return value.toStdString();
  }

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

// A report's error names the model, and the series where there is one; an
// error in a file the report wrote names that file in its message.
void PrintReportError(std::ostream& err, const std::string& model, const Error& e) {
  ErrorDescription d = Describe(e);
  if (e.FileName() != model) {
    d.File = Printable(model);
    d.Line = 0;
  }
  PrintError(err, d);
}

// "borx-explorer: warning: FILE: message" for each thing the load got past.
void PrintWarnings(std::ostream& err, const TModeloSintetizadorBORX& m) {
  for (const LoadWarning& w : m.Warnings())
    err << "borx-explorer: warning: " << WarningText(w) << '\n';
}

// A model's failure on stderr: a load's error where it was found (the
// model file when nothing nearer is known), a report's error naming the
// model (PrintReportError). A failed load with a percentage on the
// terminal ends its line first.
void PrintModelFailure(std::ostream& err, const std::string& path, bool loaded, bool endLine,
                       std::exception& failure) {
  if (endLine && !loaded) err << '\n';
  auto* e = dynamic_cast<Error*>(&failure);
  if (e == nullptr) return PrintError(err, failure);
  e->SetLocation(path, 0);
  if (loaded)
    PrintReportError(err, path, *e);
  else
    PrintError(err, *e);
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
  LoadOptions load;
  if (a.IsSet(kNoCache)) load.Cache = CachePolicy::TextOnly;
  try {
    auto m = std::make_unique<TModeloSintetizadorBORX>(models[0], load);
    PrintWarnings(err, *m);
    WriteModelSummary(out, models[0], *m);
    KeepUntilExit(std::move(m));
    return 0;
  } catch (std::exception& e) {
    PrintModelFailure(err, models[0], false, false, e);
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
  std::vector<std::string> Models;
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
  a.Parser().addOptions({output, csv, format, fitAxes, jobs, quiet, kNoCache});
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
  if (a.IsSet(kNoCache)) r.Load.Cache = CachePolicy::TextOnly;
  r.Models = a.Positional();
  if (r.Models.empty()) return UsageError(err, "report needs at least one model file");
  return r;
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
              " wrote; nothing of this model is written");
      e.SetSeries(m.SeriesNames[i]);
      throw e;
    }
  }
  for (int i = 0; i < m.SeriesCount; ++i) writtenBy.emplace(m.SeriesNames[i], path);
}

// The load of one model, telling its progress on stderr unless quiet: a
// percentage that rewrites its own line on a terminal, a line otherwise.
std::unique_ptr<TModeloSintetizadorBORX> LoadForReport(const std::string& path,
                                                       const ReportRequest& r, std::ostream& err,
                                                       bool errIsTerminal) {
  LoadOptions load = r.Load;
  if (!r.Quiet && errIsTerminal) {
    load.Progress = [&err, &path](int percent) {
      err << "\rborx-explorer: loading " << Printable(path) << ' ' << percent << '%' << std::flush;
    };
  } else if (!r.Quiet) {
    err << "borx-explorer: loading " << Printable(path) << '\n';
  }
  auto model = std::make_unique<TModeloSintetizadorBORX>(path, load);
  if (load.Progress) err << '\n';
  return model;
}

// The charts of one loaded model, with its progress on stderr.
void ReportModel(const TModeloSintetizadorBORX& m, const std::string& path, const ReportRequest& r,
                 std::ostream& out, std::ostream& err) {
  ReportOptions options = r.Options;
  // Warned of also with -q, as the load's warnings are.
  options.Warning = [&err, &path](const std::string& series, const AxisWarning& w) {
    err << "borx-explorer: warning: " << Printable(path) << ": series " << PrintableName(series)
        << ": " << AxisWarningText(w) << '\n';
  };
  if (!r.Quiet)
    options.Progress = [&err, &m](int i, const std::string& name) {
      err << "borx-explorer: [" << i + 1 << '/' << m.SeriesCount << "] " << PrintableName(name)
          << '\n';
    };
  RunSeriesReport(m, options);
  out << Printable(path) << ": " << 2 * m.SeriesCount << " charts written to "
      << Printable(r.Options.Folder) << '\n';
}

int Report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
  std::variant<ReportRequest, int> parsed = ParseReport(args, out, err);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  ReportRequest& r = std::get<ReportRequest>(parsed);
  if (const std::string problem = MakeOutputFolder(r.Options.Folder); !problem.empty()) {
    err << "borx-explorer: " << problem << '\n';
    return 1;
  }
  // The charts are drawn on a few threads that set up their fonts while the
  // first model loads; the series' other work (statistics, encoding,
  // writing) goes to the report's workers, made once the model is loaded.
  const std::unique_ptr<WorkQueue> drawers =
      StartChartDrawers(std::min(r.Options.Jobs, kChartDrawers));
  r.Options.Drawers = drawers.get();
  std::map<std::string, std::string> writtenBy;
  int status = 0;
  for (const std::string& path : r.Models) {
    bool loaded = false;
    try {
      std::unique_ptr<TModeloSintetizadorBORX> model = LoadForReport(path, r, err, errIsTerminal);
      loaded = true;
      PrintWarnings(err, *model);
      ClaimSeriesNames(*model, path, writtenBy);
      ReportModel(*model, path, r, out, err);
      if (&path == &r.Models.back()) KeepUntilExit(std::move(model));
    } catch (std::exception& e) {
      PrintModelFailure(err, path, loaded, !r.Quiet && errIsTerminal, e);
      status = 1;
    }
  }
  return status;
}

}  // namespace

bool OpensWindow(const std::vector<std::string>& args) {
  return args.size() == 1 && args[0] != "report" && args[0] != "info" && !args[0].empty() &&
         args[0][0] != '-';
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  if (args.empty()) return UsageError(err, "no command");
  const std::string& cmd = args[0];
  if (cmd == "--version" && args.size() == 1) {
    out << "borx-explorer " << BORX_VERSION << '\n';
    return 0;
  }
  if ((cmd == "--help" || cmd == "-h") && args.size() == 1) {
    out << kUsage;
    return 0;
  }
  if (cmd == "report") return Report(args, out, err, errIsTerminal);
  if (cmd == "info") return Info(args, out, err);
  return UsageError(err, "unknown command " + Quoted(cmd));
}

}  // namespace borx
