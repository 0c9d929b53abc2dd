// The series of a text drawn while the rest of it loads (#54): their files
// are the same bytes, and they wait until the model is loaded and accepted;
// a model that fails to load, is refused or stopped leaves none of them.
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/errors.hpp"
#include "report/report.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The model's text with a numeral of its last deformer line, the last
// series' last step, that does not parse.
std::string WithBadLastLine(std::string text) {
  const std::size_t blockEnd = text.find("\nign\nign\nNCOLSB");
  const std::size_t numeral = text.rfind(' ', blockEnd);
  text.insert(numeral + 2, "x");
  return text;
}

struct Case {
  const char* What;
  bool BadLastLine = false;
  bool Refused = false;
  bool StopAfterFirst = false;  // the load stops once its first series is read
  bool OwnFolder = false;       // made at the acceptance, as --per-model does
  int Jobs = 8;
  int LoadThreads = 4;
  std::vector<int> Heard = {};  // the series read ahead of the load's end
};

class ModelOfCase : public ReportModels {
 public:
  ModelOfCase(const Case& c, std::string text, std::string folder)
      : c_(c), text_(std::move(text)), folder_(std::move(folder)) {}

  std::unique_ptr<TModeloSintetizadorBORX> Load(int, const LoadOptions& report) override {
    LoadOptions o = report;
    o.Cache = CachePolicy::TextOnly;
    o.Threads = c_.LoadThreads;
    if (c_.StopAfterFirst) o.Stop = &stop_;
    o.SeriesRead = [&](int s, int count, const std::string& name, const DeformerRow& d) {
      Heard.push_back(s);
      report.SeriesRead(s, count, name, d);
      if (c_.StopAfterFirst) stop_ = true;
    };
    return std::make_unique<TModeloSintetizadorBORX>(text_, o);
  }
  std::string Folder(int) override { return c_.OwnFolder ? folder_ : std::string(); }
  void Accept(int, TModeloSintetizadorBORX&) override {
    if (c_.Refused) throw Error("refused");
    Accepted = true;
    if (c_.OwnFolder) fs::create_directories(folder_);
  }
  void Ended(int, std::unique_ptr<TModeloSintetizadorBORX>, std::exception_ptr failure) override {
    Failure = failure;
  }

  std::vector<int> Heard;
  bool Accepted = false;
  std::exception_ptr Failure;

 private:
  const Case& c_;
  const std::string text_;
  const std::string folder_;
  std::atomic<bool> stop_{false};
};

std::string MessageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(StreamedSeries, TheirFilesWaitForTheModelAndAreTheSameBytes) {
  const std::vector<std::string> names{"KTM_a", "TMP_b", "VIENTO_c"};
  const Case cases[] = {
      {.What = "accepted", .Heard = {0, 1, 2}},
      {.What = "accepted, its folder made then", .OwnFolder = true, .Heard = {0, 1, 2}},
      {.What = "accepted, read on one thread", .LoadThreads = 1, .Heard = {0, 1, 2}},
      {.What = "accepted, one job", .Jobs = 1, .Heard = {0, 1, 2}},
      {.What = "a parse error in the last series", .BadLastLine = true, .Heard = {0, 1}},
      {.What = "a parse error in the last series, its folder never made",
       .BadLastLine = true,
       .OwnFolder = true,
       .Heard = {0, 1}},
      {.What = "a parse error in the last series, read on one thread",
       .BadLastLine = true,
       .LoadThreads = 1,
       .Heard = {0, 1}},
      {.What = "refused at its acceptance", .Refused = true, .Heard = {0, 1, 2}},
      {.What = "refused, its folder never made",
       .Refused = true,
       .OwnFolder = true,
       .Heard = {0, 1, 2}},
      // The stop is seen at the next read of the file, or at its end.
      {.What = "stopped while it loads", .StopAfterFirst = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    test::TempDir dir;
    const std::string good = test::YearModelText(names, 3);
    const std::string text = dir.File("m.txt");
    test::WriteFile(text, c.BadLastLine ? WithBadLastLine(good) : good);
    // The files of the model loaded first, then reported.
    const std::string expectedText = dir.File("expected.txt");
    test::WriteFile(expectedText, good);
    ReportSettings settings;
    settings.Formats = {OutputFormat::Jpeg, OutputFormat::Csv, OutputFormat::Svg};
    settings.Jobs = c.Jobs;
    settings.Folder = dir.File("expected") + "/";
    fs::create_directory(settings.Folder);
    RunSeriesReport(TModeloSintetizadorBORX(expectedText), settings);

    settings.Folder = dir.File("out") + "/";
    fs::create_directory(settings.Folder);
    const std::string own = dir.File("own") + "/";
    ModelOfCase model(c, text, own);
    RunModelsReport(1, model, settings);
    if (c.StopAfterFirst)
      EXPECT_EQ(model.Heard.at(0), 0);
    else
      EXPECT_EQ(model.Heard, c.Heard);
    const fs::path written = c.OwnFolder ? fs::path(own) : fs::path(settings.Folder);
    const bool fails = c.BadLastLine || c.Refused || c.StopAfterFirst;
    EXPECT_EQ(model.Failure != nullptr, fails);
    if (fails) {
      // Not a file, not a temporary one, and no folder of its own.
      EXPECT_TRUE(FilesIn(settings.Folder).empty());
      EXPECT_FALSE(fs::exists(own));
      if (c.BadLastLine) {
        // As the model's load alone says it.
        EXPECT_FALSE(model.Accepted);
        try {
          LoadOptions o;
          o.Cache = CachePolicy::TextOnly;
          o.Threads = c.LoadThreads;
          TModeloSintetizadorBORX alone(text, o);
          ADD_FAILURE() << "the text loads";
        } catch (const Error& e) {
          EXPECT_EQ(MessageOf(model.Failure), std::string(e.what()));
        }
      }
      if (c.StopAfterFirst) {
        EXPECT_THROW(std::rethrow_exception(model.Failure), ReadStopped);
      }
      continue;
    }
    const std::vector<std::string> files = FilesIn(written);
    EXPECT_EQ(files, FilesIn(dir.File("expected")));
    EXPECT_EQ(files.size(), names.size() * 2 * settings.Formats.size());
    for (const std::string& f : files)
      EXPECT_EQ(test::ReadFile((written / f).string()), test::ReadFile(dir.File("expected/" + f)))
          << f;
  }
}

// Each model is kept (its cache written, on a thread of the report's) only
// once accepted, in model order, and before its files are written; a
// model refused or failed is never kept.
TEST(StreamedSeries, ManyModelsAreKeptInOrderOnceAccepted) {
  test::TempDir dir;
  const std::string good = dir.File("good.txt"), bad = dir.File("bad.txt");
  const std::string text = test::YearModelText({"KTM_a", "TMP_b"}, 2);
  test::WriteFile(good, text);
  test::WriteFile(bad, WithBadLastLine(text));
  struct Models : ReportModels {
    Models(const std::string& good, const std::string& bad, const std::string& dir)
        : good_(good), bad_(bad), dir_(dir) {}
    std::unique_ptr<TModeloSintetizadorBORX> Load(int i, const LoadOptions& report) override {
      LoadOptions o = report;
      o.Cache = CachePolicy::TextOnly;
      return std::make_unique<TModeloSintetizadorBORX>(i == 4 ? bad_ : good_, o);
    }
    std::string Folder(int i) override { return dir_ + "/o" + std::to_string(i) + "/"; }
    void Accept(int i, TModeloSintetizadorBORX&) override {
      if (i == 2) throw Error("refused");
      Say("accepted", i);
      fs::create_directories(Folder(i));
    }
    void Keep(int i, TModeloSintetizadorBORX&) override { Say("kept", i); }
    void Loaded(int i, const TModeloSintetizadorBORX&) override { Say("loaded", i); }
    void Say(const char* what, int i) {
      const std::lock_guard lock(mutex_);
      Steps.push_back(what + (" " + std::to_string(i)));
    }
    std::vector<std::string> Steps;

   private:
    const std::string good_, bad_, dir_;
    std::mutex mutex_;
  } models(good, bad, dir.Path().string());
  ReportSettings settings;
  settings.Jobs = 8;
  settings.Folder = dir.File("out") + "/";
  RunModelsReport(6, models, settings);
  std::vector<std::string> kept, accepted;
  for (std::size_t k = 0; k < models.Steps.size(); ++k) {
    const std::string& step = models.Steps[k];
    const std::string i = step.substr(step.find(' ') + 1);
    if (step.starts_with("kept")) {
      kept.push_back(i);
      // Accepted before, its files written after.
      const auto before = models.Steps.begin() + static_cast<std::ptrdiff_t>(k);
      EXPECT_NE(std::find(models.Steps.begin(), before, "accepted " + i), before) << step;
      EXPECT_NE(std::find(before, models.Steps.end(), "loaded " + i), models.Steps.end()) << step;
      EXPECT_EQ(std::find(models.Steps.begin(), before, "loaded " + i), before) << step;
    }
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"0", "1", "3", "5"}));
  for (int i = 0; i < 6; ++i) {
    const std::string folder = dir.File("o" + std::to_string(i));
    if (i == 2 || i == 4)
      EXPECT_FALSE(fs::exists(folder)) << i;
    else
      EXPECT_EQ(FilesIn(folder).size(), 4u) << i;
  }
}

}  // namespace
}  // namespace borx
