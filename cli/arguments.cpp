// The arguments of the commands, and the report's options.
#include "cli/arguments.hpp"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/output.hpp"
#include "platform/numtext.hpp"
#include "platform/workqueue.hpp"
#include "report/outputfolder.hpp"
#include "texts/catalogue.hpp"

namespace borx {

namespace {

constexpr const char* kCommand = "report";

// An argument's bytes as the toolkit's text and back: one character a byte,
// so that every argument keeps its own bytes (a path need not be UTF-8) and
// the parser still sees the ASCII of the options.
QString FromBytes(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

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
      return name.empty()
                 ? Say(N_("--format %1$s: an empty format (use jpg, png, svg, pdf or csv)"),
                       {Quoted(list)})
                 : Say(N_("--format %1$s: unknown format %2$s (use jpg, png, svg, pdf or csv)"),
                       {Quoted(list), Quoted(name)});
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
    return Say(N_("--jobs %1$s is too large (at most 2147483647)"), {Quoted(n)});
  if (!number || jobs < 1)
    return Say(N_("--jobs needs a number of 1 or more, not %1$s"), {Quoted(n)});
  return {};
}

// The choice named name among an option's choices, or null.
template <class T, std::size_t N>
const T* Choice(const std::pair<const char*, T> (&choices)[N], const std::string& name) {
  for (const auto& [choiceName, value] : choices)
    if (name == choiceName) return &value;
  return nullptr;
}

// --per-model's HOW, or what is wrong with it (value: empty, or "=HOW").
std::string ParseNaming(const std::string& value, ModelFolderNaming& naming) {
  static constexpr std::pair<const char*, ModelFolderNaming> kNamings[] = {
      {"stem", ModelFolderNaming::Stem},
      {"parent", ModelFolderNaming::Parent},
      {"path", ModelFolderNaming::Path}};
  const std::string how = value.empty() ? "stem" : value.substr(1);
  const ModelFolderNaming* chosen = Choice(kNamings, how);
  if (chosen == nullptr)
    return Say(N_("--per-model %1$s: unknown way to name the folders (use stem, parent or path)"),
               {Quoted(how)});
  naming = *chosen;
  return {};
}

// --axis-warnings' HOW, or what is wrong with it.
std::string ParseAxisWarnings(const std::string& how, std::optional<AxisWarnings>& asked) {
  static constexpr std::pair<const char*, AxisWarnings> kChoices[] = {
      {"each", AxisWarnings::Each},
      {"summary", AxisWarnings::Summary},
      {"none", AxisWarnings::None}};
  const AxisWarnings* chosen = Choice(kChoices, how);
  if (chosen == nullptr)
    return Say(N_("--axis-warnings %1$s: unknown choice (use each, summary or none)"),
               {Quoted(how)});
  asked = *chosen;
  return {};
}

// An option of the report, as the usage shows it and as it sets the request.
struct ReportOption {
  const char* Short;  // null when it has none
  const char* Long;
  const char* Value;  // the name of its value; null for a switch
  const char* Help;   // its lines in the usage, the first beside the names
  // Sets in r what the option asks for (value: empty for a switch; for an
  // optional value, empty or "=VALUE"); returns what is wrong with its
  // value, or empty. Null for -h, which every command's parser answers.
  std::string (*Set)(ReportRequest& r, const std::string& value);
  // Its value is optional, given as --name=VALUE only.
  bool OptionalValue = false;
};

// In the usage's order, which is the order their errors are told in too;
// --csv comes after --format, whose list it adds to.
const ReportOption kReportOptions[] = {
    {"o", "output", "DIR", N_("output folder (default: the fixed folder $HOME/basura/)"),
     [](ReportRequest& r, const std::string& dir) -> std::string {
       if (dir.empty()) return Say(N_("the output folder '' is empty"));
       r.Settings.Folder = dir.back() == '/' ? dir : dir + '/';
       return {};
     }},
    {nullptr, "format", "LIST",
     N_("the files of each chart, a comma-separated list of jpg, png,\n"
        "svg, pdf and csv (default: jpg); each is named like the\n"
        "JPEG with its own extension (csv: the chart's numbers)"),
     [](ReportRequest& r, const std::string& list) -> std::string {
       return ParseFormats(list, r.Settings.Formats);
     }},
    {nullptr, "fit-axes", nullptr,
     N_("fit each y axis to the chart's values instead of the fixed\n"
        "range (values outside the fixed range are warned of)"),
     [](ReportRequest& r, const std::string&) -> std::string {
       r.Settings.FitAxes = true;
       return {};
     }},
    {nullptr, "csv", nullptr, N_("also write each chart's numbers as NAME.csv beside its image"),
     [](ReportRequest& r, const std::string&) -> std::string {
       std::vector<OutputFormat>& formats = r.Settings.Formats;
       if (std::find(formats.begin(), formats.end(), OutputFormat::Csv) == formats.end())
         formats.push_back(OutputFormat::Csv);
       return {};
     }},
    {nullptr, "per-model", "HOW",
     N_("each model's files into DIR/NAME/, NAME as HOW says: stem\n"
        "(the default: the file name without its last extension),\n"
        "parent (the name of the model's folder) or path (its path\n"
        "below the models' common folder, without its extension)"),
     [](ReportRequest& r, const std::string& how) -> std::string {
       r.PerModel = true;
       return ParseNaming(how, r.Naming);
     },
     true},
    {nullptr, "jobs", "N",
     N_("series drawn at once, and threads of the load\n"
        "(default: the number of cores)"),
     [](ReportRequest& r, const std::string& n) -> std::string {
       const std::string problem = ParseJobs(n, r.Settings.Jobs);
       r.Load.Threads = r.Settings.Jobs;
       return problem;
     }},
    {nullptr, "axis-warnings", "HOW",
     N_("how values outside a y axis are told: each (a line for\n"
        "each chart; the default for one model), summary (a line\n"
        "per series; the default for many models) or none; the\n"
        "charts stay the same"),
     [](ReportRequest& r, const std::string& how) -> std::string {
       return ParseAxisWarnings(how, r.AxisWarningsAsked);
     }},
    {"q", "quiet", nullptr, N_("no progress on stderr"),
     [](ReportRequest& r, const std::string&) -> std::string {
       r.Quiet = true;
       return {};
     }},
    {nullptr, "no-cache", nullptr, N_("read the text only: the cache is neither used nor written"),
     [](ReportRequest& r, const std::string&) -> std::string {
       r.Load.Cache = CachePolicy::TextOnly;
       return {};
     }},
    {"h", "help", nullptr, N_("this text"), nullptr},
};

// Whether the option takes the next argument as its value when it is not
// given with '='.
bool TakesValue(const ReportOption& o) { return o.Value != nullptr && !o.OptionalValue; }

QCommandLineOption ToolkitOption(const ReportOption& o) {
  QStringList names;
  if (o.Short != nullptr) names << o.Short;
  names << o.Long;
  return QCommandLineOption(names, QString(), TakesValue(o) ? QString(o.Value) : QString());
}

// "  -o, --output DIR", "  --per-model[=HOW]": an option's names and value
// in the usage.
std::string UsageNames(const ReportOption& o) {
  std::string names = "  ";
  if (o.Short != nullptr) names += std::string("-") + o.Short + ", ";
  names += std::string("--") + o.Long;
  if (o.OptionalValue)
    names += std::string("[=") + o.Value + "]";
  else if (o.Value != nullptr)
    names += std::string(" ") + o.Value;
  return names;
}

const ReportOption* OptionNamed(std::string_view name, bool isShort) {
  for (const ReportOption& o : kReportOptions)
    if (isShort ? o.Short != nullptr && name == o.Short : name == o.Long) return &o;
  return nullptr;
}

// The toolkit's parser wants a value with every use of an option or with
// none, so an optional value is taken off before it parses, as its own
// parser would read the line: the arguments with each --name=VALUE of such
// an option as --name, and the last use of each (empty, or "=VALUE").
std::vector<std::string> WithoutOptionalValues(const std::vector<std::string>& args,
                                               std::map<const ReportOption*, std::string>& given) {
  std::vector<std::string> out = args;
  for (std::size_t i = 1; i < out.size(); ++i) {
    std::string& a = out[i];
    if (a == "--") break;
    if (a.starts_with("--")) {
      const std::size_t eq = a.find('=');
      const ReportOption* o = OptionNamed(std::string_view(a).substr(2, eq - 2), false);
      if (o == nullptr) continue;
      if (o->OptionalValue) {
        given[o] = eq == std::string::npos ? std::string() : a.substr(eq);
        a.resize(eq == std::string::npos ? a.size() : eq);
      } else if (TakesValue(*o) && eq == std::string::npos) {
        ++i;  // the next argument is its value
      }
    } else if (a.size() > 1 && a[0] == '-') {
      // Grouped short options: one that takes a value takes the rest of
      // the group, or the next argument.
      for (std::size_t k = 1; k < a.size(); ++k)
        if (const ReportOption* o = OptionNamed(std::string_view(a).substr(k, 1), true);
            o != nullptr && TakesValue(*o)) {
          if (k + 1 == a.size()) ++i;
          break;
        }
    }
  }
  return out;
}

// The column the options' help starts in; longer names have theirs on the
// next line.
constexpr std::size_t kHelpColumn = 20;

const char* const kReportUsageHead =
    N_("Usage: borx-explorer report [options] MODEL...\n"
       "\n"
       "Loads each model (from its cache when the cache is newer, otherwise from\n"
       "the text, which rewrites the cache) and writes, for every series,\n"
       "PerfilDiarioEstacional_NAME.jpg and PerfilAnual_NAME.jpg into the output\n"
       "folder, creating it when missing.\n"
       "\n"
       "Options:\n");

const char* const kReportUsageTail =
    N_("\n"
       "Exit status: 0 success, 1 a model or output error, 2 bad usage.\n");

// The toolkit parser's own complaint ("Missing value after '-o'.") in the
// command line's words.
std::string ParserProblem(const std::string& text) {
  static constexpr struct {
    const char* Toolkit;
    const char* Key;
  } kProblems[] = {{"Missing value after ", N_("missing value after %1$s")},
                   {"Unexpected value after ", N_("unexpected value after %1$s")}};
  std::string what = text;
  if (!what.empty() && what.back() == '.') what.pop_back();
  for (const auto& p : kProblems)
    if (what.starts_with(p.Toolkit)) return Say(p.Key, {what.substr(std::strlen(p.Toolkit))});
  return what;
}

}  // namespace

CommandArguments::CommandArguments(const std::vector<std::string>& args) : args_(args) {
  parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  parser_.addOption(help_);
}

bool CommandArguments::Parse(std::ostream& err) {
  const std::string& command = args_.empty() ? std::string() : args_[0];
  QStringList list{QStringLiteral("borx-explorer")};
  for (std::size_t i = 1; i < args_.size(); ++i) list << FromBytes(args_[i]);
  if (parser_.parse(list)) return true;
  const QStringList unknown = parser_.unknownOptionNames();
  if (!unknown.isEmpty()) {
    const std::string name = ToBytes(unknown.first());
    UsageError(err,
               Say(N_("unknown option %1$s"), {Quoted((name.size() == 1 ? "-" : "--") + name)}),
               command);
  } else {
    UsageError(err, ParserProblem(ToBytes(parser_.errorText())), command);
  }
  return false;
}

std::string CommandArguments::Value(const QCommandLineOption& o) const {
  return ToBytes(parser_.value(o));
}

std::vector<std::string> CommandArguments::Positional() const {
  std::vector<std::string> out;
  for (const QString& p : parser_.positionalArguments()) out.push_back(ToBytes(p));
  return out;
}

std::string ReportUsage(Language language) {
  // The options' names in one column, their help in the next.
  const std::size_t column = kHelpColumn;
  std::string text(Translate(kReportUsageHead, language));
  for (const ReportOption& o : kReportOptions) {
    const std::string names = UsageNames(o);
    if (names.size() + 2 > column)
      text += names + '\n' + std::string(column, ' ');
    else
      text += names + std::string(column - names.size(), ' ');
    for (const char c : Translate(o.Help, language)) {
      text += c;
      if (c == '\n') text.append(column, ' ');
    }
    text += '\n';
  }
  return text + std::string(Translate(kReportUsageTail, language));
}

std::variant<ReportRequest, int> ParseReport(const std::vector<std::string>& args,
                                             std::ostream& out, std::ostream& err) {
  std::map<const ReportOption*, std::string> optional;
  const std::vector<std::string> toolkitArgs = WithoutOptionalValues(args, optional);
  CommandArguments a(toolkitArgs);
  std::vector<std::pair<const ReportOption*, QCommandLineOption>> options;
  for (const ReportOption& row : kReportOptions)
    if (row.Set != nullptr) {
      options.emplace_back(&row, ToolkitOption(row));
      a.Parser().addOption(options.back().second);
    }
  if (!a.Parse(err)) return 2;
  if (a.Help()) {
    out << ReportUsage(CliLanguage());
    return 0;
  }
  ReportRequest r;
  r.Settings.Jobs = WorkQueue::Cores();
  // Told where -o's own error would be: before any other option's.
  if (!a.Parser().isSet(QStringLiteral("output")) && HomeFolder().empty())
    return UsageError(err,
                      Say(N_("HOME is not set, so there is no $HOME/basura/: give the "
                             "output folder with -o DIR")),
                      kCommand);
  for (const auto& [row, option] : options) {
    if (!a.IsSet(option)) continue;
    const std::string value = row->OptionalValue ? optional[row]
                              : TakesValue(*row) ? a.Value(option)
                                                 : std::string();
    if (const std::string problem = row->Set(r, value); !problem.empty())
      return UsageError(err, problem, kCommand);
  }
  if (const std::string problem = ToModelInputs(a.Positional(), r.Models); !problem.empty())
    return UsageError(err, problem, kCommand);
  if (r.Models.empty())
    return UsageError(err, Say(N_("report needs at least one model file")), kCommand);
  return r;
}

}  // namespace borx
