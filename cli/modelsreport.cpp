// The report command.
#include "cli/modelsreport.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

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
#include "report/chartfilenames.hpp"
#include "report/outputfolder.hpp"
#include "report/report.hpp"
#include "texts/messages.hpp"
#include "texts/warnings.hpp"

namespace borx {

namespace {

namespace fs = std::filesystem;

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

// The refusal of a model whose charts would replace those that the
// earlier model wrote (the series' the one met first).
Error ChartsTaken(const std::string& series, const std::string& earlier) {
  Error e(N_("its charts would replace those that %1$s wrote (--per-model gives each model "
             "a folder of its own); nothing of this model is written"),
          {Utf8ToCp1252(earlier)});
  e.SetSeries(series);
  return e;
}

// The refusal of a model whose folder the earlier model has (stem: its
// name in the output folder).
Error FolderTaken(const std::string& stem, const std::string& earlier) {
  return Error(N_("its files would go to the folder %1$s/ of %2$s; nothing of this model is "
                  "written"),
               {Utf8ToCp1252(stem), Utf8ToCp1252(earlier)});
}

// A file name without its last extension; the whole name when no stem is
// left, or only "." or "..", which would be the output folder or the one
// above it (#47).
std::string Stem(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return stem.empty() || stem == "." || stem == ".." ? name : stem;
}

bool IsStream(const ModelInput& in) {
  return in.IsStandardInput() || IsDescriptorOrDevicePath(in.Path);
}

// The model's path as the file system would walk it from the root, its
// "." and ".." taken out: ./model.txt is in the current folder's own name.
fs::path Walked(const ModelInput& in) {
  std::error_code ec;
  return fs::absolute(fs::path(in.Name), ec).lexically_normal();
}

// The folder of each model's files with --per-model, below the output
// folder ("stdin" for the standard input or a descriptor): the file's stem
// (#47), the name of its folder, or its path below the longest folder all
// the models are in, its extension cut (#51). A name "." or ".." is never a
// folder's: the stem takes its place.
class FolderNames {
 public:
  FolderNames(const std::vector<ModelInput>& models, ModelFolderNaming naming) : naming_(naming) {
    if (naming != ModelFolderNaming::Path) return;
    bool first = true;
    for (const ModelInput& in : models) {
      if (IsStream(in)) continue;
      const fs::path folder = Walked(in).parent_path();
      if (first) {
        common_ = folder;
        first = false;
        continue;
      }
      fs::path common;
      for (auto a = common_.begin(), b = folder.begin();
           a != common_.end() && b != folder.end() && *a == *b; ++a, ++b)
        common /= *a;
      common_ = common;
    }
  }

  std::string Of(const ModelInput& in) const {
    if (IsStream(in)) return "stdin";
    const std::string stem = Stem(in.Name.substr(in.Name.find_last_of('/') + 1));
    switch (naming_) {
      case ModelFolderNaming::Stem:
        break;
      case ModelFolderNaming::Parent: {
        const std::string parent = Walked(in).parent_path().filename().string();
        return parent.empty() || parent == "." || parent == ".." ? stem : parent;
      }
      case ModelFolderNaming::Path: {
        fs::path below = Walked(in).lexically_relative(common_);
        below.replace_filename(Stem(below.filename().string()));
        return below.string();
      }
    }
    return stem;
  }

 private:
  ModelFolderNaming naming_;
  fs::path common_;  // of every model but the streams
};

// Files and folders told apart as the file system tells them (#47): where
// case is ignored (a FAT stick, an SMB share), Site/ and site/ are one
// folder and TMP_a's chart is TMP_A's, and so are two names of one file
// through a link. Their identity, with the model that has each.
class ByIdentity {
 public:
  // The model that has the file path names, if an earlier one has it.
  const std::string* Owner(const std::string& path) const {
    const std::optional<FileIdentity> id = IdentityOf(path);
    if (!id) return nullptr;
    const auto it = owners_.find({id->Device, id->Inode});
    return it == owners_.end() ? nullptr : &it->second;
  }
  void Record(const std::string& path, const std::string& owner) {
    if (const std::optional<FileIdentity> id = IdentityOf(path))
      owners_.emplace(std::pair{id->Device, id->Inode}, owner);
  }

 private:
  std::map<std::pair<unsigned long long, unsigned long long>, std::string> owners_;
};

// The folders of the models of a --per-model run: by their names' bytes
// before a model loads, by the folder's identity before it is made.
class ModelFolders {
 public:
  explicit ModelFolders(const FolderNames& names) : names_(names) {}
  // Refuses a model whose folder's name an earlier model has.
  void Claim(const ModelInput& in) {
    const std::string stem = names_.Of(in);
    const auto [it, isNew] = takenBy_.emplace(stem, in.Name);
    if (!isNew) throw FolderTaken(stem, it->second);
  }
  // Makes the model's folder, refusing one that is an earlier model's.
  void Make(const ModelInput& in, const std::string& folder) {
    if (const std::string* earlier = made_.Owner(folder))
      throw FolderTaken(stems_.at(*earlier), *earlier);
    if (const std::string problem = MakeOutputFolder(folder, CliLanguage()); !problem.empty())
      throw Error(Utf8ToCp1252(problem));
    made_.Record(folder, in.Name);
    stems_.emplace(in.Name, names_.Of(in));
  }

 private:
  const FolderNames& names_;
  std::map<std::string, std::string> takenBy_;  // the model of each folder's name
  std::map<std::string, std::string> stems_;    // the stem of each model's folder made
  ByIdentity made_;
};

// The charts of the models of a run into one folder: by their series
// names' bytes once a model loads, by the identity of each file the
// earlier models wrote before the model writes its first.
class RunCharts {
 public:
  // Refuses a model with a series name of an earlier model.
  void Claim(const TModeloSintetizadorBORX& m, const std::string& model) {
    for (int i = 0; i < m.SeriesCount; ++i) {
      const auto it = writtenBy_.find(m.SeriesNames[i]);
      if (it != writtenBy_.end() && it->second != model)
        throw ChartsTaken(m.SeriesNames[i], it->second);
    }
    for (int i = 0; i < m.SeriesCount; ++i) writtenBy_.emplace(m.SeriesNames[i], model);
  }
  // Refuses a model whose files would replace one an earlier model wrote.
  void Check(const TModeloSintetizadorBORX& m, const std::string& model, const std::string& folder,
             const std::vector<OutputFormat>& formats) const {
    for (int i = 0; i < m.SeriesCount; ++i)
      for (ProfileChart which : kProfileCharts)
        for (OutputFormat format : formats)
          if (const std::string* earlier =
                  files_.Owner(ChartFile(folder, which, m.SeriesNames[i], format));
              earlier != nullptr && *earlier != model)
            throw ChartsTaken(m.SeriesNames[i], *earlier);
  }
  void Written(const std::string& file, const std::string& model) { files_.Record(file, model); }

 private:
  std::map<std::string, std::string> writtenBy_;  // on the loading thread
  ByIdentity files_;                              // on the writing thread
};

// The values outside the y axes of the series of one name over the models
// of a run.
class AxisWarningSums {
 public:
  void Add(const std::string& series, const AxisWarning& w, int model) {
    const auto [it, isNew] = index_.emplace(series, sums_.size());
    if (isNew) {
      sums_.push_back({series, w, 1, model});
      return;
    }
    Sum& sum = sums_[it->second];
    AxisWarning& widest = sum.Widest;
    if (w.Below) widest.Lowest = widest.Below ? std::min(widest.Lowest, w.Lowest) : w.Lowest;
    if (w.Above) widest.Highest = widest.Above ? std::max(widest.Highest, w.Highest) : w.Highest;
    widest.Below = widest.Below || w.Below;
    widest.Above = widest.Above || w.Above;
    if (sum.LastModel != model) ++sum.Models;
    sum.LastModel = model;
  }
  // A line for each series name, in the order they were met.
  void Print(std::ostream& err, int models) const {
    for (const Sum& s : sums_)
      PrintWarning(err, Say(N_("series %1$s: "), {PrintableName(s.Series)}) +
                            WarningSumText(s.Widest, s.Models, models, CliLanguage()));
  }

 private:
  struct Sum {
    std::string Series;
    AxisWarning Widest;
    int Models = 0, LastModel = 0;
  };
  std::vector<Sum> sums_;
  std::map<std::string, std::size_t> index_;
};

// A report over the models of the request, on stdout one line for each
// model written, on stderr its progress unless quiet, its warnings and
// errors, and after more than one model a line that sums the run up. The
// exit status: 1 when a model failed. A model's life in the order the
// report calls on it: Load and Accept on the report's loading thread, the
// rest on this one.
class ModelsReport : public ReportModels {
 public:
  ModelsReport(const ReportRequest& r, std::ostream& out, std::ostream& err, bool errIsTerminal)
      : r_(r),
        out_(out),
        err_(err),
        terminal_(errIsTerminal),
        axis_(r.AxisWarningsAsked.value_or(r.Models.size() > 1 ? AxisWarnings::Summary
                                                               : AxisWarnings::Each)),
        names_(r.Models, r.Naming),
        folders_(names_) {}

  int Run(WorkQueue* drawers) {
    if (const std::optional<ThreadShortfall> shortfall = drawers->Shortfall())
      ThreadsShort(*shortfall);
    RunModelsReport(static_cast<int>(r_.Models.size()), *this, r_.Settings, {drawers, nullptr});
    sums_.Print(err_, static_cast<int>(r_.Models.size()));
    if (r_.Models.size() > 1) PrintSummary();
    return status_;
  }

  std::unique_ptr<TModeloSintetizadorBORX> Load(int i, const LoadOptions& report) override {
    const ModelInput& in = Input(i);
    if (r_.PerModel) folders_.Claim(in);
    LoadOptions load = LoadOptionsFor(in, r_.Load);
    // The series of the models before wait for this load.
    if (r_.Models.size() > 1 && load.Threads == 0)
      load.Threads = AutoLoadThreads(in.Path, kMaxLoadThreads);
    load.Stop = report.Stop;
    if (!r_.Quiet && terminal_) load.Progress = report.Progress;
    load.SeriesRead = report.SeriesRead;
    load.Abandoned = report.Abandoned;
    return std::make_unique<TModeloSintetizadorBORX>(in.Path, load);
  }

  std::string Folder(int i) override { return r_.PerModel ? FolderOf(i) : std::string(); }

  void Accept(int i, TModeloSintetizadorBORX& m) override {
    // Refused, a model writes nothing, not even its cache.
    if (r_.PerModel)
      folders_.Make(Input(i), FolderOf(i));
    else
      charts_.Claim(m, Input(i).Name);
  }

  void Keep(int, TModeloSintetizadorBORX& m) override { m.WriteCache(); }

  void Writing(int i, const TModeloSintetizadorBORX& m) override {
    if (!r_.PerModel) charts_.Check(m, Input(i).Name, r_.Settings.Folder, r_.Settings.Formats);
  }

  void Written(const std::string& file) override {
    if (!r_.PerModel) charts_.Written(file, Name());
  }

  void Next(int i) override {
    current_ = i;
    if (!r_.Quiet && r_.Models.size() > 1)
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
    for (const LoadWarning& w : m.Warnings())
      if (w.Kind != LoadWarningKind::ThreadsNotStarted || !std::exchange(threadsSaid_, true))
        PrintWarning(err_, WarningText(w, CliLanguage()));
  }

  void SeriesNext(int i, const std::string& name) override {
    if (!r_.Quiet)
      err_ << "borx-explorer: [" << i + 1 << '/' << series_ << "] " << PrintableName(name) << '\n';
  }

  // Warned of also with -q, as the load's warnings are: each, or summed up
  // at the end of the run; what is not told each is counted.
  void OutsideAxis(const std::string& series, const AxisWarning& w) override {
    if (axis_ == AxisWarnings::Each)
      return PrintWarning(
          err_, Say(N_("%1$s: series %2$s: %3$s"),
                    {Printable(Name()), PrintableName(series), WarningText(w, CliLanguage())}));
    ++leftOut_;
    if (axis_ == AxisWarnings::Summary) sums_.Add(series, w, current_);
  }

  // Said once a run, however many pools and loads fall short: memory or
  // processes short for one are short for the others.
  void ThreadsShort(const ThreadShortfall& s) override {
    if (!std::exchange(threadsSaid_, true))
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
      failed_.push_back(Input(i).Name);
    } else {
      ++reported_;
      out_ << WrittenLine(i, *m) << '\n';
    }
    if (i + 1 == static_cast<int>(r_.Models.size()) && m) KeepUntilExit(std::move(m));
  }

 private:
  const ModelInput& Input(int i) const { return r_.Models[static_cast<std::size_t>(i)]; }
  // The name of the model being written, as given.
  const std::string& Name() const { return Input(current_).Name; }

  std::string FolderOf(int i) const {
    return r_.PerModel ? r_.Settings.Folder + names_.Of(Input(i)) + '/' : r_.Settings.Folder;
  }

  // "m.txt: 6 charts written to o/", and where a model's numbers came from
  // when its cache served it (#51): a cache holds each sample to 1/65,000
  // of its step's range, which the numbers written show.
  std::string WrittenLine(int i, const TModeloSintetizadorBORX& m) const {
    // A chart counts once whatever its formats; numbers alone are files.
    const std::vector<OutputFormat>& formats = r_.Settings.Formats;
    const bool csvOnly = std::all_of(formats.begin(), formats.end(),
                                     [](OutputFormat f) { return f == OutputFormat::Csv; });
    std::vector<std::string> values{Printable(Input(i).Name)};
    const char* key = csvOnly ? N_("%1$s: %2$s CSV files written to %3$s")
                              : N_("%1$s: %2$s charts written to %3$s");
    if (m.LoadedFromCache()) {
      values.push_back(Printable(TModeloSintetizadorBORX::CacheFileName(Input(i).Name)));
      key = csvOnly ? N_("%1$s (from its cache %2$s, each sample to 1/65,000 of its step's range): "
                         "%3$s CSV files written to %4$s")
                    : N_("%1$s (from its cache %2$s, each sample to 1/65,000 of its step's range): "
                         "%3$s charts written to %4$s");
    }
    values.push_back(std::to_string(2 * m.SeriesCount));
    values.push_back(Printable(FolderOf(i)));
    return Say(key, values);
  }

  // The run in one line, also with -q: the models reported and those that
  // failed (the first few by name), and the axis warnings not told each.
  void PrintSummary() const {
    constexpr std::size_t kNamed = 3;
    const std::string models = std::to_string(r_.Models.size());
    const std::string reported = std::to_string(reported_);
    std::string line;
    if (failed_.empty()) {
      line = Say(N_("%1$s models: %2$s reported, none failed"), {models, reported});
    } else {
      std::string names;
      for (std::size_t k = 0; k < failed_.size() && k < kNamed; ++k)
        names += (k == 0 ? "" : ", ") + Printable(failed_[k]);
      if (failed_.size() > kNamed)
        names = Say(N_("%1$s and %2$s more"), {names, std::to_string(failed_.size() - kNamed)});
      line = Say(N_("%1$s models: %2$s reported, %3$s failed (%4$s)"),
                 {models, reported, std::to_string(failed_.size()), names});
    }
    if (leftOut_ > 0)
      line +=
          "; " + Say(axis_ == AxisWarnings::Summary ? N_("axis warnings summed up by series: %1$s")
                                                    : N_("axis warnings left out: %1$s"),
                     {std::to_string(leftOut_)});
    err_ << "borx-explorer: " << line << '\n';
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
  bool threadsSaid_ = false;  // a shortfall of threads
  int status_ = 0;
  const AxisWarnings axis_;
  int leftOut_ = 0;  // axis warnings not told each
  AxisWarningSums sums_;
  int reported_ = 0;
  std::vector<std::string> failed_;  // the names of the models that failed
  const FolderNames names_;
  ModelFolders folders_;  // on the loading thread
  RunCharts charts_;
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
  // The charts are drawn and encoded on threads the first of which sets up
  // its fonts while the first model loads; the report adds those its
  // charts pay for. The series' statistics and the files' writing go to
  // the report's workers.
  const std::unique_ptr<WorkQueue> drawers =
      StartChartDrawers(std::min(r.Settings.Jobs, kEarlyChartDrawers));
  return ModelsReport(r, out, err, errIsTerminal).Run(drawers.get());
}

}  // namespace borx
