// The command line's dispatch: each command to its own file, the usage or
// the version answered first, and the standard output checked at the end.
#include "cli/cli.hpp"

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/arguments.hpp"
#include "cli/info.hpp"
#include "cli/modelsreport.hpp"
#include "cli/output.hpp"
#include "platform/errors.hpp"
#include "platform/process.hpp"
#include "texts/catalogue.hpp"

namespace borx {

const char* const kUsage =
    N_("Usage:\n"
       "  borx-explorer [MODEL...]               open the window (the first MODEL loaded,\n"
       "                                         the others opened to compare with it)\n"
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
       "Exit status: 0 success, 1 a model or output error, 2 bad usage.\n");

namespace {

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
    out << ReportUsage(CliLanguage());
  else if (command == "info")
    out << Say(kInfoUsage);
  else
    out << Say(kUsage);
  return 0;
}

bool IsCommand(const std::string& arg) { return arg == "report" || arg == "info"; }

// One word that is neither a command nor an existing file is a mistyped
// command rather than a model: a model is named by a path or a file name
// with its extension.
bool NamesNoModel(const std::string& word) {
  std::error_code ec;
  return word.find_first_of("/.") == std::string::npos && !std::filesystem::exists(word, ec);
}

bool IsMistypedCommand(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-' || IsCommand(args[0])) return false;
  return NamesNoModel(args[0]);
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool errIsTerminal) {
  if (args.empty()) return UsageError(err, Say(N_("no command")));
  const std::string& cmd = args[0];
  if (const std::string* asked = HelpOrVersion(args)) return Answer(*asked, cmd, out);
  if (cmd == "report") return ReportCommand(args, out, err, errIsTerminal);
  if (cmd == "info") return InfoCommand(args, out, err);
  if (IsMistypedCommand(args))
    return UsageError(err, Say(N_("unknown command or missing model %1$s"), {Quoted(cmd)}));
  return UsageError(err, Say(N_("unknown command %1$s"), {Quoted(cmd)}));
}

}  // namespace

bool OpensWindow(const std::vector<std::string>& args) {
  // Models alone: the first loaded, the others opened to compare with it.
  // A first word that names no file is a mistyped command, models after
  // it or not.
  if (args.empty() || IsCommand(args[0]) || NamesNoModel(args[0])) return false;
  for (const std::string& a : args)
    if (a.empty() || a[0] == '-') return false;
  return true;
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
  // A standard output closed at start-up has /dev/null over it, which
  // refuses writes (EBADF).
  const std::string why = checked.Error() == EBADF && StandardOutputWasClosed()
                              ? Say(N_("standard output is closed"))
                              : SystemText(checked.Error(), CliLanguage());
  err << "borx-explorer: " << Say(N_("write error: %1$s"), {why}) << '\n';
  return 1;
}

}  // namespace borx
