/*
 * Turns an argument list into a report, a summary, the help or the version, and into the exit
 * status. RunCommandLine chooses by the first argument; Report and Info then parse the remaining
 * ones completely before loading a model, so bad usage returns 2 with nothing read or written.
 * Results go to out, while progress, warnings and errors go to err, so the two can be redirected
 * apart. Series names, variable names and error messages are converted from Windows-1252 to UTF-8
 * as they are printed.
 */
#include "app/cli.hpp"

#include <charconv>
#include <filesystem>
#include <functional>
#include <ostream>

#include "app/report.hpp"
#include "app/uborx_explorer.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/numtext.hpp"
#include "platform/workqueue.hpp"

namespace borx {

const char* const kUsage =
    "Usage:\n"
    "  borx-explorer                          open the window\n"
    "  borx-explorer report MODEL... [-o DIR] [--csv] [--jobs N] [-q] [--no-cache]\n"
    "  borx-explorer info [--no-cache] MODEL\n"
    "  borx-explorer --help | --version\n"
    "\n"
    "report  loads each model (from its cache when the cache is newer, otherwise\n"
    "        from the text, which rewrites the cache) and writes, for every\n"
    "        series, PerfilDiarioEstacional_NAME.jpg and PerfilAnual_NAME.jpg\n"
    "        into DIR (default: the fixed folder $HOME/basura/), creating DIR\n"
    "        when missing.\n"
    "  -o DIR    output folder\n"
    "  --csv     also write each chart's numbers as NAME.csv beside its image\n"
    "  --jobs N  series drawn at once (default: the number of cores)\n"
    "  -q        no progress on stderr\n"
    "  --no-cache  read the text only: the cache is neither used nor written\n"
    "info    loads a model as the window does and prints its summary.\n"
    "\n"
    "Exit status: 0 success, 1 a model or output error, 2 bad usage.\n";

namespace {

// "borx-explorer: FILE:LINE: message", or without the line where none
// applies; a series' report error also names the series.
void PrintError(std::ostream& err, const std::exception& e) {
  err << "borx-explorer: ";
  // Only an Error carries a file, a line and a series; any other exception is reduced to its
  // what(), printed without conversion.
  if (const auto* be = dynamic_cast<const Error*>(&e)) {
    if (be->HasFile()) {
      err << be->FileName();
      // A line of 0 means that none applies: Report passes 0 when it names the model as the place
      // of an error.
      if (be->Line() > 0) err << ':' << be->Line();
      err << ": ";
    }
    if (!be->Series().empty()) err << "series " << Cp1252ToUtf8(be->Series()) << ": ";
    err << Cp1252ToUtf8(be->Message()) << '\n';
  } else {
    err << e.what() << '\n';
  }
}

// "borx-explorer: warning: FILE: message" for each thing the load got past.
void PrintWarnings(std::ostream& err, const TModeloSintetizadorBORX& m) {
  for (const LoadWarning& w : m.Warnings())
    err << "borx-explorer: warning: " << w.File << ": " << Cp1252ToUtf8(w.Message) << '\n';
}

// Returns the status as well as printing, so a parser can report a problem and leave in one
// statement.
int Usage(std::ostream& err, const std::string& problem) {
  err << "borx-explorer: " << problem << "\n" << kUsage;
  return 2;
}

std::string Shortest(double v) {
  char buf[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same double,
  // whatever the locale: 0.1 stays "0.1". The longest such text has 24 characters, so the buffer
  // cannot overflow. No terminating null is written, hence the string is built up to r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

void PrintMatrixSize(std::ostream& out, const char* name, const TMatR* m) {
  out << name << ' ';
  if (m == nullptr) out << "none";
  else out << m->NRows << " x " << m->NCols;
}

void PrintInfo(std::ostream& out, const std::string& path, const TModeloSintetizadorBORX& m) {
  out << "model: " << path << '\n';
  out << "read from: "
      << (m.LoadedFromCache() ? "cache " + TModeloSintetizadorBORX::CacheFileName(path) : "text")
      << '\n';
  out << "format version: " << m.FormatVersion << '\n';
  out << "series: " << m.SeriesCount << ", steps: " << m.StepCount
      << ", fourth count: " << m.FourthCount << '\n';
  for (int i = 0; i < m.SeriesCount; ++i) {
    const auto& row = m.Deformers[i];
    // The count comes from the first step alone; a series without steps shows 0 instead of
    // indexing an empty row.
    const int samples = row.Length() > 0 ? row[0]->Samples->N : 0;
    out << "  " << i + 1 << ". " << Utf8(m.SeriesNames[i]) << ": " << row.Length() << " steps, "
        << samples << " samples\n";
  }
  // The filters come either as one MatrixA and MatrixB pair or as arrays of them. A set MatrixA
  // selects the pair, and the loop repeats that same test for both A and B, so the arrays are not
  // indexed in that case.
  const int filters = m.MatrixA ? 1 : m.MatricesA.Length();
  out << "filters: " << filters << " (order " << m.FilterOrder << ")\n";
  for (int k = 0; k < filters; ++k) {
    out << "  " << k + 1 << ". ";
    PrintMatrixSize(out, "A", m.MatrixA ? m.MatrixA.get() : m.MatricesA[k].get());
    out << ", ";
    PrintMatrixSize(out, "B", m.MatrixA ? m.MatrixB.get() : m.MatricesB[k].get());
    out << '\n';
  }
  out << "state variables: " << m.StateVarCount << '\n';
  for (int k = 0; k < m.StateVarCount; ++k) {
    out << "  " << k + 1 << ". " << Utf8(m.StateVarNames[k]) << ": "
        << m.DiscretisationCounts[k] << " points:";
    for (double v : m.DiscretisationValues[k]) out << ' ' << Shortest(v);
    out << '\n';
  }
  out << "auxiliary reducer: ";
  if (m.Raux) out << m.Raux->NRows << " x " << m.Raux->NCols << '\n';
  else out << "none\n";
}

int Info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  LoadOptions load;
  std::vector<std::string> models;
  // Starts at 1 because args[0] is the command itself. Options and model names may come in any
  // order.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--no-cache") load.Cache = CachePolicy::TextOnly;
    else if (!args[i].empty() && args[i][0] == '-') return Usage(err, "unknown option " + args[i]);
    else models.push_back(args[i]);
  }
  if (models.size() != 1) return Usage(err, "info takes one model file");
  try {
    TModeloSintetizadorBORX m(models[0], load);
    // Warnings are collected while the constructor loads, so they can be printed only once it has
    // returned; a load that throws prints just its error.
    PrintWarnings(err, m);
    PrintInfo(out, models[0], m);
    return 0;
  } catch (const std::exception& e) {
    PrintError(err, e);
    return 1;
  }
}

int Report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
  ReportOptions options;
  options.Jobs = WorkQueue::Cores();
  LoadOptions load;  // the loader's own thread count unless --jobs says
  bool quiet = false;
  std::vector<std::string> models;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      // Stepping i onto the value keeps the loop from reading it again as an option or a model.
      // When "-o" is the last argument, i reaches args.size() and nothing is indexed.
      if (++i == args.size()) return Usage(err, "-o needs a folder");
      options.Folder = args[i];
      if (options.Folder.empty()) return Usage(err, "-o needs a folder");
      // File names are appended directly to the folder, so "out" must become "out/"; without the
      // slash a chart would land beside the folder as "outPerfilAnual_NAME.jpg".
      if (options.Folder.back() != '/') options.Folder += '/';
    } else if (a == "--csv") {
      options.Csv = true;
    } else if (a == "--jobs") {
      if (++i == args.size()) return Usage(err, "--jobs needs a number");
      int n;
      // The order matters: n has no value of its own until the conversion succeeds, and || reads
      // it only then.
      if (!TryStrToInt(args[i], n) || n < 1) return Usage(err, "--jobs needs a number of 1 or more");
      options.Jobs = n;
      // One --jobs value limits both the drawing and the loading threads.
      load.Threads = n;
    } else if (a == "-q") {
      quiet = true;
    } else if (a == "--no-cache") {
      load.Cache = CachePolicy::TextOnly;
    } else if (!a.empty() && a[0] == '-') {
      return Usage(err, "unknown option " + a);
    } else {
      models.push_back(a);
    }
  }
  if (models.empty()) return Usage(err, "report needs at least one model file");

  std::error_code ec;
  // The error_code form reports failure without throwing, which matters because no try block
  // surrounds it. A folder that already exists is not an error. Doing this before the loop finds a
  // bad folder before any model is loaded.
  std::filesystem::create_directories(options.Folder, ec);
  if (ec) {
    err << "borx-explorer: " << options.Folder << ": cannot create the output folder: "
        << ec.message() << '\n';
    return 1;
  }
  int status = 0;
  for (const std::string& path : models) {
    try {
      // Each model gets its own copy, since the callback set below refers to this iteration's
      // path.
      LoadOptions modelLoad = load;
      if (!quiet && errIsTerminal) {
        // A percentage that rewrites its own line.
        modelLoad.Progress = [&err, &path](int percent) {
          err << "\rborx-explorer: loading " << path << ' ' << percent << '%' << std::flush;
        };
      } else if (!quiet) {
        err << "borx-explorer: loading " << path << '\n';
      }
      TModeloSintetizadorBORX m(path, modelLoad);
      // The callback is set only for a terminal, so its presence means the percentage line still
      // has to be ended before warnings follow.
      if (modelLoad.Progress) err << '\n';
      PrintWarnings(err, m);
      ReportOptions perModel = options;
      if (!quiet)
        perModel.Progress = [&err, &m](int i, const std::string& name) {
          // The index is 0-based, so the first of 12 series prints as [1/12].
          err << "borx-explorer: [" << i + 1 << '/' << m.SeriesCount << "] " << Utf8(name) << '\n';
        };
      RunSeriesReport(m, perModel);
      // Each series has a seasonal and an annual chart, so 12 series count as 24; CSV files are
      // not included.
      out << path << ": " << 2 * m.SeriesCount << " charts written to " << options.Folder << '\n';
    } catch (Error& e) {
      if (!quiet && errIsTerminal) err << '\n';  // end the percentage line
      e.SetLocation(path, 0);  // what names no file of its own is the model's
      PrintError(err, e);
      // A failure is remembered but the loop goes on, so the remaining models are still reported
      // and the final status is 1.
      status = 1;
    } catch (const std::exception& e) {
      if (!quiet && errIsTerminal) err << '\n';  // end the percentage line
      PrintError(err, e);
      status = 1;
    }
  }
  return status;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  if (args.empty()) return Usage(err, "no command");
  const std::string& cmd = args[0];
  // With further arguments this does not match and ends as an unknown command.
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
  return Usage(err, "unknown command " + cmd);
}

}  // namespace borx
