// The model text reader: header, series blocks with their deformer lines,
// filter blocks, state reducer and auxiliary reducer, read top to bottom in
// one pass under the data-file number format.
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/modelbuilder.hpp"
#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/firstfailure.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"

namespace borx {

namespace {

constexpr std::string_view kVersionKeyword = "VERSION_FORMATO_BORX";
constexpr const char* kUtf16Key =
    N_("The file is encoded in UTF-16 (it starts with a byte order mark): that encoding is not "
       "supported");

std::string Num(long long v) { return std::to_string(v); }

// The fields of a deformer line after its two leading ones: the samples it
// holds.
int SamplesHeld(std::string_view line) {
  NextParam(line);
  NextParam(line);
  int held = 0;
  while (!NextParam(line).empty()) ++held;
  return held;
}

// A failing deformer line that holds more or fewer samples than the
// header's line announces says so beside its error.
void NoteSamplesHeld(Error& e, std::string_view line, int samples, int headerLine) {
  if (const int held = SamplesHeld(line); held != samples)
    e.SetCause(MessageValue::Words(N_("the line holds %1$s samples, where the header's line %2$s "
                                      "announces %3$s"),
                                   {Num(held), Num(headerLine), Num(samples)}));
}

// The next count fields of the line, as reals.
void ReadReals(std::string_view& line, double* out, int count) { NextReals(line, out, count); }

// One deformer line: two leading tokens skipped, then the samples, straight
// into out[0..samples-1].
void ParseDeformerLine(std::string_view line, int samples, double* out) {
  NextParam(line);
  NextParam(line);
  ReadReals(line, out, samples);
}

// The deformer lines are most of a model file: they are parsed on worker
// threads in chunks of consecutive lines while the reader goes on, each into
// its row of the series' block. The error reported is the first in file
// order, with its line, as a reading one line after the other would report
// it. A series whose lines are all parsed is told, in file order, while the
// later ones are read.
class DeformerLines {
 public:
  DeformerLines(WorkQueue& queue, int series, int samples, int samplesLine,
                const std::string& fileName)
      : queue_(queue),
        samples_(samples),
        samplesLine_(samplesLine),
        fileName_(fileName),
        unparsed_(static_cast<std::size_t>(series)) {}
  // The pool outlives the lines: none may still be parsed.
  ~DeformerLines() { queue_.Wait(); }
  DeformerLines(const DeformerLines&) = delete;
  DeformerLines& operator=(const DeformerLines&) = delete;

  // Parses the line into step of row, now or later.
  void Add(std::string_view line, int lineNumber, DeformerRow& row, int step) {
    if (queue_.Inline()) {
      try {
        ParseInto(row, step, line);  // an error is at the reader's line
      } catch (Error& e) {
        NoteSamplesHeld(e, line, samples_, samplesLine_);
        throw;
      }
      return;
    }
    if (chunk_.ends.empty()) {
      chunk_.firstLine = lineNumber;
      chunk_.row = &row;
      chunk_.firstStep = step;
      chunk_.series = series_;
    }
    chunk_.text.append(line);
    chunk_.ends.push_back(chunk_.text.size());
    if (chunk_.ends.size() == kChunkLines || chunk_.text.size() >= kChunkBytes) Flush();
  }

  // Hands the lines added so far to a worker; the next line may go to
  // another row.
  void Flush() {
    if (chunk_.ends.empty()) return;
    {
      const std::lock_guard lock(parsedMutex_);
      ++unparsed_[static_cast<std::size_t>(chunk_.series)];
    }
    queue_.Submit([this, chunk = std::move(chunk_)]() {
      const bool parsed = Parse(chunk);
      {
        const std::lock_guard lock(parsedMutex_);
        --unparsed_[static_cast<std::size_t>(chunk.series)];
        failed_ = failed_ || !parsed;
      }
      parsedChanged_.notify_all();
    });
    chunk_ = Chunk();
  }

  // The lines added from now on are series i's.
  void BeginSeries(int i) { series_ = i; }
  // Every line of the series begun is added.
  void EndSeries() {
    Flush();
    added_ = series_ + 1;
  }

  // Tells tell each series added whose lines are all parsed, in file
  // order, waiting for them when wait; stops at a failed line, and where
  // tell returns false.
  void Tell(const std::function<bool(int)>& tell, bool wait) {
    while (!stopped_ && told_ < added_) {
      {
        std::unique_lock lock(parsedMutex_);
        const auto parsed = [&] {
          return failed_ || unparsed_[static_cast<std::size_t>(told_)] == 0;
        };
        if (!wait && !parsed()) return;
        parsedChanged_.wait(lock, parsed);
        if (failed_) return;
      }
      if (!tell(told_)) {
        stopped_ = true;
        return;
      }
      ++told_;
    }
  }

  // Waits for every line; the first failure in file order is raised.
  void Finish() {
    Flush();
    queue_.Wait();
    failure_.Rethrow();
  }

 private:
  static constexpr std::size_t kChunkLines = 512;
  static constexpr std::size_t kChunkBytes = 1 << 18;

  struct Chunk {
    std::string text;
    std::vector<std::size_t> ends;
    int firstLine = 0;
    DeformerRow* row = nullptr;
    int firstStep = 0;
    int series = 0;
  };

  // A block shorter than its series (see ReadSeries) has no row for the
  // steps beyond it: their lines are parsed for their errors only.
  void ParseInto(DeformerRow& row, int step, std::string_view line) const {
    if (step < row.Length()) {
      ParseDeformerLine(line, samples_, row.Row(step) + 1);
      row.Make(step);
      return;
    }
    thread_local std::vector<double> unkept;
    unkept.resize(static_cast<std::size_t>(samples_));
    ParseDeformerLine(line, samples_, unkept.data());
  }

  // Whether every line parsed.
  bool Parse(const Chunk& chunk) {
    std::size_t begin = 0;
    for (std::size_t k = 0; k < chunk.ends.size(); ++k) {
      const int line = chunk.firstLine + static_cast<int>(k);
      try {
        const std::string_view text(chunk.text.data() + begin, chunk.ends[k] - begin);
        ParseInto(*chunk.row, chunk.firstStep + static_cast<int>(k), text);
      } catch (Error& e) {
        e.SetLocation(fileName_, line);
        NoteSamplesHeld(e, std::string_view(chunk.text.data() + begin, chunk.ends[k] - begin),
                        samples_, samplesLine_);
        failure_.Record(line);
        return false;
      } catch (...) {
        failure_.Record(line);
        return false;
      }
      begin = chunk.ends[k];
    }
    return true;
  }

  WorkQueue& queue_;
  const int samples_;
  const int samplesLine_;  // the header's line of the sample count
  const std::string& fileName_;
  Chunk chunk_;
  FirstFailure failure_;
  int series_ = 0;  // of the lines being added
  int added_ = 0;   // series whose lines are all added
  int told_ = 0;    // series told
  bool stopped_ = false;
  std::mutex parsedMutex_;
  std::condition_variable parsedChanged_;
  std::vector<int> unparsed_;  // chunks of each series handed over, not yet parsed
  bool failed_ = false;        // a line failed
};

}  // namespace

// Reads one model text file into a model whose fields are all empty.
class TextModelReader {
 public:
  TextModelReader(TModeloSintetizadorBORX& model, const std::string& fileName, WorkQueue& queue,
                  const LoadOptions& options)
      : m_(model),
        build_(model),
        fileName_(fileName),
        file_(fileName, options.Stop),
        queue_(queue),
        progress_(options.Progress),
        seriesRead_(options.SeriesRead) {}

  void Read();
  // Adds to e, raised by the read, its cause where the reader can tell it.
  void AddCause(Error& e);
  int LineNumber() const noexcept { return file_.LineNumber(); }
  const TextFile& File() const noexcept { return file_; }

 private:
  std::string_view Physical() {
    std::string_view line;
    file_.ReadLine(line);
    return line;
  }
  std::string_view NonEmpty() { return ReadNonEmptyLineView(file_); }
  // A line "label value": the label is skipped, the value read as an integer.
  int LabelledCount(std::string_view line) {
    NextParam(line);
    return NextInt(line);
  }
  std::size_t RemainingBytes() const noexcept {
    return file_.FileSize() > file_.BytesRead() ? file_.FileSize() - file_.BytesRead() : 0;
  }
  // A lying count must not make the reader loop or allocate without bound:
  // the lines still to read (each at least its line end) must fit the rest
  // of the file.
  void RequireLines(long long lines, const char* what) const {
    if (lines > static_cast<long long>(RemainingBytes()) + 1)
      throw Error(N_("The file ends before what %1$s announces (%2$s more lines)"),
                  {MessageValue::Words(what), Num(lines)});
  }
  // Values of a matrix about to be created: each needs at least a digit and
  // a separator in the rest of the file.
  void RequireValues(long long values, const char* what) const {
    if (values > static_cast<long long>(RemainingBytes() / 2) + 1)
      throw Error(N_("The file cannot hold the %1$s values of %2$s"),
                  {Num(values), MessageValue::Words(what)});
  }
  static void RequireAtLeast(int value, int minimum, const char* what) {
    if (value < minimum)
      throw Error(N_("%1$s must be at least %2$s and is %3$s"),
                  {MessageValue::Words(what), Num(minimum), Num(value)});
  }
  void ReadHeader();
  void ReadSeries(int i);
  void NoteStep(std::string_view line, int lineNumber, int i, int j);
  void ReportProgress();
  // Tells the series parsed whole so far, waiting for the last ones when
  // wait.
  void TellSeriesRead(bool wait);
  void ReadFilterSection();
  void ReadFilterBlock(int k);
  void ReadStateReducer();
  void ReadAuxiliaryReducer();

  TModeloSintetizadorBORX& m_;
  ModelBuilder build_;
  const std::string& fileName_;
  TextFile file_;
  WorkQueue& queue_;
  const std::function<void(int)>& progress_;
  const decltype(LoadOptions::SeriesRead)& seriesRead_;
  int percent_ = -1;
  int sampleCount_ = 0;
  int ncolsA_ = 0;  // of the last filter block read
  std::unique_ptr<DeformerLines> deformerLines_;

  // What tells the cause of an error raised later.
  bool versionLine_ = false;
  int stepsLine_ = 0, samplesLine_ = 0;  // the header's lines of those counts
  // A step of a series and the line read for it.
  struct StepAt {
    int Line = 0, Series = 0, Step = 0;  // Series and Step 0-based
    std::string Text;                    // the series' name, or the line's first field
  };
  std::optional<StepAt> ended_;         // the first step the file ended before
  std::pair<int, int> stepAt_{-1, -1};  // the series and step of the line being read
  // The first step line whose first field is not its step number, in a
  // file that numbers its steps (its first step line begins with 1).
  bool stepsNumbered_ = true;
  std::optional<StepAt> misnumbered_;
};

void TextModelReader::Read() {
  try {
    ReadHeader();
    deformerLines_ = std::make_unique<DeformerLines>(queue_, m_.SeriesCount, sampleCount_,
                                                     samplesLine_, fileName_);
    for (int i = 0; i < m_.SeriesCount; ++i) ReadSeries(i);
    TellSeriesRead(true);
    deformerLines_->Finish();
    // A block cut short holds fewer lines than the rest of its file could:
    // one of its lines must have failed.
    for (const DeformerRow& row : m_.Deformers)
      if (row.Length() < m_.StepCount)
        throw Error(N_("The file cannot hold the %1$s deformer lines of a series"),
                    {Num(m_.StepCount)});
    Physical();  // the line after the last series block is ignored
    ReadFilterSection();
    ReadStateReducer();
  } catch (...) {
    // A deformer line still being parsed comes before this error in the
    // file: its failure, if any, is the one to report.
    if (deformerLines_) deformerLines_->Finish();
    throw;
  }
}

void TextModelReader::ReadHeader() {
  std::string_view first = Physical();
  // A cache holds no line end in its first eight bytes: they are the line's.
  if (TModeloSintetizadorBORX::StartsAsCache(first)) {
    Error e(N_("this is a binary model cache, not a model text; give the text it was made from"),
            {});
    e.SetLocation(fileName_, 0);
    throw e;
  }
  if (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF")) throw Error(kUtf16Key, {});
  if (first.find(kVersionKeyword) != std::string_view::npos) {
    versionLine_ = true;
    m_.FormatVersion = LabelledCount(first);
    Physical();  // free line
  }
  m_.SeriesCount = LabelledCount(Physical());
  RequireAtLeast(m_.SeriesCount, 1, N_("The number of series"));
  m_.StepCount = LabelledCount(Physical());
  stepsLine_ = file_.LineNumber();
  RequireAtLeast(m_.StepCount, 1, N_("The number of steps"));
  // Every series takes a name line, an ignored line and its deformer lines.
  RequireLines(static_cast<long long>(m_.SeriesCount) * (m_.StepCount + 2LL), N_("the header"));
  sampleCount_ = LabelledCount(Physical());
  samplesLine_ = file_.LineNumber();
  RequireAtLeast(sampleCount_, 1, N_("The number of samples"));
  // A deformer line holds two leading tokens and the samples.
  RequireValues(sampleCount_ + 2LL, N_("a deformer line"));
  m_.FourthCount = LabelledCount(Physical());
}

void TextModelReader::ReadSeries(int i) {
  std::string_view nameLine = NonEmpty();
  if (nameLine.empty())
    throw Error(N_("The file ends where the name of series %1$s was expected"), {Num(i + 1)});
  NextParam(nameLine);
  std::string name(NextParam(nameLine));
  Physical();  // ignored

  // A line that parses holds its samples, each a character and a separator
  // (the file's last line may lack its line end): a block of more rows than
  // the rest of the file can fill is never needed, and a lying count must
  // not allocate it. The lines beyond are still parsed for their errors.
  const std::size_t fit = (RemainingBytes() + 1) / (2 * static_cast<std::size_t>(sampleCount_)) + 1;
  const int rows = static_cast<int>(std::min<std::size_t>(m_.StepCount, fit));
  DeformerRow& row = build_.AddSeries(std::move(name), rows, sampleCount_);
  deformerLines_->BeginSeries(i);
  for (int j = 0; j < m_.StepCount; ++j) {
    std::string_view line;
    if (!file_.ReadLine(line) && !ended_)
      ended_ = StepAt{file_.LineNumber(), i, j, m_.SeriesNames[i]};
    stepAt_ = {i, j};
    if (stepsNumbered_) NoteStep(line, file_.LineNumber(), i, j);
    deformerLines_->Add(line, file_.LineNumber(), row, j);
    if ((j & 1023) == 0) {
      if (progress_) ReportProgress();
      TellSeriesRead(false);
    }
  }
  deformerLines_->EndSeries();
  stepAt_ = {-1, -1};
  TellSeriesRead(false);
}

void TextModelReader::TellSeriesRead(bool wait) {
  if (!seriesRead_) return;
  // A block cut short fails the read: it is never told, nor any after it.
  deformerLines_->Tell(
      [this](int i) {
        const DeformerRow& row = m_.Deformers[i];
        if (row.Length() < m_.StepCount) return false;
        seriesRead_(i, m_.SeriesCount, m_.SeriesNames[i], row);
        return true;
      },
      wait);
}

// A label that is not the step number is no error (the label is skipped
// whatever it says); it is kept to tell the cause of an error met later.
void TextModelReader::NoteStep(std::string_view line, int lineNumber, int i, int j) {
  const std::string_view field = NextParam(line);
  char number[16];
  const auto end = std::to_chars(number, number + sizeof number, j + 1).ptr;
  if (field == std::string_view(number, static_cast<std::size_t>(end - number))) return;
  stepsNumbered_ = false;
  if (i == 0 && j == 0) return;  // the file does not number its steps
  constexpr std::size_t kShown = 20;
  std::string text(field.substr(0, kShown));
  if (field.size() > kShown) text += "...";
  misnumbered_ = StepAt{lineNumber, i, j, std::move(text)};
}

void TextModelReader::AddCause(Error& e) {
  const int at = e.Line();
  if (at <= 0) return;
  // A step line parsed as it was read fails before the reader could read
  // on: the file's last line, cut before its series' last step.
  if (const auto [i, j] = stepAt_;
      !ended_ && i >= 0 && j + 1 < m_.StepCount && at == file_.LineNumber() && file_.Eof())
    ended_ = StepAt{at + 1, i, j + 1, m_.SeriesNames[i]};
  if (ended_ && at >= ended_->Line - 1) {
    // The step of the line that failed: the file's last, or one after it.
    const int step = std::max(0, ended_->Step - (ended_->Line - std::min(at, ended_->Line)));
    e.SetCause(MessageValue::Words(
        N_("the file ends at step %1$s of series %2$s (%3$s), of the %4$s the header's line %5$s "
           "announces"),
        {Num(step + 1), Num(ended_->Series + 1), ended_->Text, Num(m_.StepCount),
         Num(stepsLine_)}));
    return;
  }
  if (misnumbered_ && at >= misnumbered_->Line) {
    const std::vector<std::string> values{misnumbered_->Text, Num(misnumbered_->Step + 1),
                                          Num(misnumbered_->Series + 1)};
    if (at == misnumbered_->Line)
      e.SetCause(MessageValue::Words(
          N_("the line begins with \"%1$s\" where step %2$s of series %3$s was expected"), values));
    else
      e.SetCause(MessageValue::Words(
          N_("line %4$s begins with \"%1$s\" where step %2$s of series %3$s was expected"),
          {values[0], values[1], values[2], Num(misnumbered_->Line)}));
    return;
  }
  // A file that fails in the lines of its header and lacks the version
  // line, which a model text may leave out, may be no model text at all.
  constexpr int kHeaderLines = 6;
  if (!versionLine_ && at <= kHeaderLines && dynamic_cast<const InOutError*>(&e) == nullptr &&
      e.Key() != kUtf16Key)
    e.SetCause(
        MessageValue::Words(N_("the file may not be a BORX model text: it has no version line")));
}

void TextModelReader::ReportProgress() {
  const std::size_t size = std::max<std::size_t>(file_.FileSize(), 1);
  const int percent = static_cast<int>(std::min<std::size_t>(100, file_.BytesRead() * 100 / size));
  if (percent != percent_) progress_(percent_ = percent);
}

void TextModelReader::ReadFilterSection() {
  int filters = 1;
  if (m_.FormatVersion >= 1) {
    filters = LabelledCount(Physical());
    RequireAtLeast(filters, 1, N_("The number of filters"));
    RequireLines(static_cast<long long>(filters) * (m_.SeriesCount + 6LL),
                 N_("the number of filters"));
  }
  build_.SetFilterCount(filters);
  for (int k = 0; k < filters; ++k) ReadFilterBlock(k);
}

void TextModelReader::ReadFilterBlock(int k) {
  Physical();
  const int ncolsB = LabelledCount(Physical());
  RequireAtLeast(ncolsB, 0, "NCOLSB");
  Physical();
  std::string_view line = NonEmpty();
  int ncolsA = m_.SeriesCount;
  if (line.find("NCOLSA") != std::string_view::npos) {
    ncolsA = LabelledCount(line);
    RequireAtLeast(ncolsA, 0, "NCOLSA");
    NonEmpty();
  }
  Physical();
  const int rows = m_.SeriesCount;
  // A row's tokens: three skipped, A's values, one skipped and B's values;
  // without B the skipped token after A need not be there, and without
  // either matrix the row may be empty.
  const long long rowTokens = ncolsB > 0 ? 4LL + ncolsA + ncolsB : (ncolsA > 0 ? 3LL + ncolsA : 0);
  RequireValues(rows * rowTokens, "las matrices del filtro");
  const auto filter = build_.AddFilter(k, ncolsA, ncolsB);
  ncolsA_ = ncolsA;
  for (int i = 1; i <= rows; ++i) {
    line = Physical();
    for (int t = 0; t < 3; ++t) NextParam(line);
    ReadReals(line, filter.A.Row(i)->Data() + 1, ncolsA);
    NextParam(line);
    ReadReals(line, filter.B.Row(i)->Data() + 1, ncolsB);
  }
  Physical();
}

void TextModelReader::ReadStateReducer() {
  // A copy: the end-of-file test may read the next block over the line.
  const std::string countLine(NonEmpty());
  if (file_.Eof()) return;  // no reducer section, and no auxiliary one
  const int count = LabelledCount(countLine);
  RequireAtLeast(count, 0, N_("The number of state variables"));
  RequireLines(2LL * count, N_("the state reducer"));
  RequireValues(static_cast<long long>(count) * (ncolsA_ + 3LL), N_("the state reducer"));
  build_.SetStateVariables(count, ncolsA_);
  for (int k = 1; k <= count; ++k) {
    std::string_view line = Physical();
    NextParam(line);
    const int c = NextInt(line);
    const std::string name(NextParam(line));
    if (c < 2)
      throw Error(N_("Error!. The minimum value for a discretisation of a state variable is 2 "
                     "BORX: %1$s, variable: %2$s"),
                  {Utf8ToCp1252(fileName_), name});
    m_.DiscretisationCounts[k - 1] = c;
    m_.StateVarNames[k - 1] = name;
    ReadReals(line, m_.StateReducer->Row(k)->Data() + 1, ncolsA_);

    // The points are on this line: a lying count reads past its tokens and
    // fails before it could allocate more than the line holds.
    line = Physical();
    NextParam(line);
    std::vector<double> values;
    for (int v = 0; v < c; ++v) values.push_back(NextReal(line));
    std::copy(values.begin(), values.end(), build_.Discretisation(k - 1, c));
  }
  build_.Finish();
  ReadAuxiliaryReducer();
}

void TextModelReader::ReadAuxiliaryReducer() {
  if (file_.Eof()) return;
  if (NonEmpty() != "<+Raux>") return;
  std::string_view line = NonEmpty();
  const int rows = NextLabelledInt(line, "nVE");
  RequireAtLeast(rows, 0, N_("The number of Raux rows"));
  // Its rows have no label: NCOLSA values each.
  RequireValues(static_cast<long long>(rows) * ncolsA_, N_("Raux"));
  TMatR& raux = build_.SetAuxiliaryReducer(rows, ncolsA_);
  for (int k = 1; k <= rows; ++k) {
    line = NonEmpty();
    ReadReals(line, raux.Row(k)->Data() + 1, ncolsA_);
  }
}

namespace {

// A model read from a file that changed meanwhile may be part old, part new.
// Says what changed: the file, its size, or, of the same size, its times.
void ThrowIfChanged(const TextFile& file) {
  FileState now;
  if (!file.ChangedSinceOpened(now)) return;
  const FileState then = file.State();
  const std::string size = Num(static_cast<long long>(then.Size));
  Error e =
      now.Identity != then.Identity
          ? Error(N_("the file changed while it was read (another file has its name now)"), {})
      : now.Size != then.Size
          ? Error(N_("the file changed while it was read (%1$s bytes when opened, %2$s now)"),
                  {size, Num(static_cast<long long>(now.Size))})
      : now.MtimeSeconds != then.MtimeSeconds || now.MtimeNanoseconds != then.MtimeNanoseconds
          ? Error(N_("the file changed while it was read (its modification time, not its "
                     "size of %1$s bytes)"),
                  {size})
          : Error(N_("the file changed while it was read (its change time, not its size of "
                     "%1$s bytes nor its modification time)"),
                  {size});
  e.SetLocation(file.Path(), 0);
  throw e;
}

}  // namespace

void TModeloSintetizadorBORX::ReadText(const std::string& fileName, const std::string& cacheName,
                                       int threads, const LoadOptions& options) {
  const std::function<void(int)>& progress = options.Progress;
  // A folder is opened, and refused as one, by the text file; so is a
  // name that cannot be followed (a loop of links: the system's reason).
  if (std::error_code ec; !std::filesystem::exists(fileName, ec) && !ec) {
    Error e = MissingFileError(fileName);
    e.SetLocation(fileName, 0);
    throw e;
  }
  try {
    // One pool for the deformer lines and for the cache they are written to.
    WorkQueue queue(threads);
    NoteShortfall(queue);
    TextModelReader reader(*this, fileName, queue, options);
    FileFormatScope fileFormat;
    try {
      reader.Read();
    } catch (Error& e) {
      // A file cut while it was read fails where it was cut: the change is
      // what to tell.
      ThrowIfChanged(reader.File());
      e.SetLocation(fileName, reader.LineNumber());
      reader.AddCause(e);
      throw;
    }
    ThrowIfChanged(reader.File());
    if (progress) progress(100);
    // A load stopped after its last read leaves the cache as it was.
    if (options.Stop != nullptr && *options.Stop) throw ReadStopped();
    // The text as read goes with the cache left to WriteCache, which its
    // caller takes once it accepts the model.
    if (!cacheName.empty()) LeaveCache(reader.File(), fileName, cacheName, queue);
  } catch (Error& e) {
    e.SetLocation(fileName, 0);
    throw;
  }
}

}  // namespace borx
