// The report command.
#include "cli/modelsreport.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "cli/arguments.hpp"
#include "cli/modelinput.hpp"
#include "cli/output.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/filereader.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"
#include "report/chartdrawers.hpp"
#include "report/outputfolder.hpp"
#include "report/report.hpp"
#include "texts/messages.hpp"
#include "texts/warnings.hpp"

namespace borx {

namespace {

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
      Error e(N_("its charts would replace those that %1$s wrote (--per-model gives each model "
                 "a folder of its own); nothing of this model is written"),
              {Utf8ToCp1252(it->second)});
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
    throw Error(N_("its files would go to the folder %1$s/ of %2$s; nothing of this model is "
                   "written"),
                {Utf8ToCp1252(stem), Utf8ToCp1252(it->second)});
}

// A report over the models of the request, on stdout one line for each
// model written, on stderr its progress unless quiet, its warnings and
// errors. The exit status: 1 when a model failed. A model's life in the
// order the report calls on it: Load and Accept on the report's loading
// thread, the rest on this one.
class ModelsReport : public ReportModels {
 public:
  ModelsReport(const ReportRequest& r, std::ostream& out, std::ostream& err, bool errIsTerminal)
      : r_(r), out_(out), err_(err), terminal_(errIsTerminal) {}

  int Run(WorkQueue* drawers) {
    RunModelsReport(static_cast<int>(r_.Models.size()), *this, r_.Settings, {drawers, nullptr});
    return status_;
  }

  std::unique_ptr<TModeloSintetizadorBORX> Load(int i, const std::function<void(int)>& progress,
                                                const std::atomic<bool>* stop) override {
    const ModelInput& in = Input(i);
    if (r_.PerModel) ClaimStem(in, takenBy_);
    LoadOptions load = LoadOptionsFor(in, r_.Load);
    // The series of the models before wait for this load.
    if (r_.Models.size() > 1 && load.Threads == 0)
      load.Threads = AutoLoadThreads(in.Path, kMaxLoadThreads);
    load.Stop = stop;
    if (!r_.Quiet && terminal_) load.Progress = progress;
    return std::make_unique<TModeloSintetizadorBORX>(in.Path, load);
  }

  std::string Accept(int i, TModeloSintetizadorBORX& m) override {
    if (!r_.PerModel) ClaimSeriesNames(m, Input(i).Name, writtenBy_);
    m.WriteCache();
    if (!r_.PerModel) return {};
    const std::string folder = FolderOf(i);
    if (const std::string problem = MakeOutputFolder(folder, CliLanguage()); !problem.empty())
      throw Error(Utf8ToCp1252(problem));
    return folder;
  }

  void Next(int i) override {
    current_ = i;
    if (!r_.Quiet)
      err_ << "borx-explorer: "
           << Say(N_("model %1$s of %2$s: %3$s"),
                  {std::to_string(i + 1), std::to_string(r_.Models.size()), Printable(Name())})
           << '\n';
  }

  void Loading(int, int percent) override {
    err_ << "\rborx-explorer: "
         << Say(N_("loading %1$s %2$s%%"), {Printable(Name()), std::to_string(percent)})
         << std::flush;
    lineOpen_ = true;
  }

  void Loaded(int, const TModeloSintetizadorBORX& m) override {
    EndLine();
    series_ = m.SeriesCount;
    PrintWarnings(err_, m);
  }

  void SeriesNext(int i, const std::string& name) override {
    if (!r_.Quiet)
      err_ << "borx-explorer: [" << i + 1 << '/' << series_ << "] " << PrintableName(name) << '\n';
  }

  // Warned of also with -q, as the load's warnings are.
  void OutsideAxis(const std::string& series, const AxisWarning& w) override {
    PrintWarning(err_, Say(N_("%1$s: series %2$s: %3$s"), {Printable(Name()), PrintableName(series),
                                                           WarningText(w, CliLanguage())}));
  }

  void ThreadsShort(const ThreadShortfall& s) override {
    PrintWarning(err_, ThreadShortfallText(s, CliLanguage()));
  }

  void Ended(int i, std::unique_ptr<TModeloSintetizadorBORX> m,
             std::exception_ptr failure) override {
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
      const std::vector<OutputFormat>& formats = r_.Settings.Formats;
      const bool csvOnly = std::all_of(formats.begin(), formats.end(),
                                       [](OutputFormat f) { return f == OutputFormat::Csv; });
      out_ << Say(csvOnly ? N_("%1$s: %2$s CSV files written to %3$s")
                          : N_("%1$s: %2$s charts written to %3$s"),
                  {Printable(Name()), std::to_string(2 * m->SeriesCount), Printable(FolderOf(i))})
           << '\n';
    }
    if (i + 1 == static_cast<int>(r_.Models.size()) && m) KeepUntilExit(std::move(m));
  }

 private:
  const ModelInput& Input(int i) const { return r_.Models[static_cast<std::size_t>(i)]; }
  // The name of the model being written, as given.
  const std::string& Name() const { return Input(current_).Name; }

  std::string FolderOf(int i) const {
    return r_.PerModel ? r_.Settings.Folder + ModelStem(Input(i)) + '/' : r_.Settings.Folder;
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

}  // namespace

int ReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool errIsTerminal) {
  std::variant<ReportRequest, int> parsed = ParseReport(args, out, err);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  ReportRequest& r = std::get<ReportRequest>(parsed);
  if (const std::string problem = MakeOutputFolder(r.Settings.Folder, CliLanguage());
      !problem.empty()) {
    err << "borx-explorer: " << problem << '\n';
    return 1;
  }
  // A file given twice is reported once, before anything else is checked.
  SeenFiles seen;
  std::vector<ModelInput> models;
  for (ModelInput& in : r.Models) {
    if (const std::string* first = EarlierName(in, seen))
      PrintWarning(err, Say(N_("%1$s: the same file as %2$s, reported once"),
                            {Printable(in.Name), Printable(*first)}));
    else
      models.push_back(std::move(in));
  }
  r.Models = std::move(models);
  // The charts are drawn and encoded on a few threads that set up their
  // fonts while the first model loads; the series' statistics and the
  // files' writing go to the report's workers.
  const std::unique_ptr<WorkQueue> drawers = StartChartDrawers(
      std::min(r.Settings.Jobs, r.Models.size() > 1 ? kManyModelChartDrawers : kChartDrawers));
  if (const std::optional<ThreadShortfall> shortfall = drawers->Shortfall())
    PrintWarning(err, ThreadShortfallText(*shortfall, CliLanguage()));
  return ModelsReport(r, out, err, errIsTerminal).Run(drawers.get());
}

}  // namespace borx
