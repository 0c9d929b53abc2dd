// Loading with a cache policy, and the loads that the cache never stops: a
// cache that cannot be written or read is a warning, a text named like its
// own cache keeps its text, inputs without a stable time use no cache, and
// freshness compares instants.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "model/cachealone.hpp"
#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"
#include "tests/model/accepted.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "texts/warnings.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;
using test::SmallModel;

void SetTime(const std::string& path, long long seconds) {
  const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

constexpr long long k2020 = 1577880000;
constexpr long long k2021 = 1609502400;

class Load : public ::testing::Test {
 protected:
  test::TempDir dir_;
  const std::string text_ = dir_.File("modelo.txt");
  const std::string cache_ = dir_.File("modelo.bin");
};

TEST_F(Load, TextOnlyNeitherReadsNorWritesTheCache) {
  test::WriteFile(text_, SmallModel().Text());
  LoadOptions textOnly;
  textOnly.Cache = CachePolicy::TextOnly;
  {
    const test::AcceptedModel m(text_, textOnly);
    EXPECT_EQ(m.SeriesCount, 2);
    EXPECT_TRUE(m.Warnings().empty());
  }
  EXPECT_FALSE(fs::exists(cache_));
  // A newer cache, even a damaged one, is left alone.
  test::WriteFile(cache_, "not a cache");
  SetTime(text_, k2020);
  SetTime(cache_, k2021);
  const test::AcceptedModel m(text_, textOnly);
  EXPECT_FALSE(m.LoadedFromCache());
  EXPECT_TRUE(m.Warnings().empty());
  EXPECT_EQ(test::ReadFile(cache_), "not a cache");
  FileTime t;
  ASSERT_TRUE(FileModifiedTime(cache_, t));
  EXPECT_EQ(t.Seconds, k2021);
}

// The cache is the caller's step once it accepts the model (#45): a model
// it refuses leaves the cache as it was, and a text rewritten between its
// read and that step gets no cache, which, newer than the new text, would
// serve the old model.
TEST_F(Load, TheCacheIsWrittenOnceTheCallerAcceptsTheModelFromTheTextAsRead) {
  const std::string small = SmallModel().Text();
  test::WriteFile(text_, small);
  {
    TModeloSintetizadorBORX refused(text_, 1);
    EXPECT_FALSE(fs::exists(cache_));
    refused.WriteCache();
    EXPECT_TRUE(fs::exists(cache_));
    const std::string written = test::ReadFile(cache_);
    fs::remove(cache_);
    refused.WriteCache();  // once only
    EXPECT_FALSE(fs::exists(cache_));
    test::WriteFile(cache_, written);
  }
  SetTime(cache_, k2020);
  SetTime(text_, k2021);
  TModeloSintetizadorBORX m(text_, 1);
  EXPECT_FALSE(m.LoadedFromCache());
  std::string renamed = small;
  renamed.replace(renamed.find("TMP_x"), 5, "KTM_x");
  test::WriteFile(text_, renamed);
  m.WriteCache();
  EXPECT_TRUE(m.Warnings().empty());
  FileTime t;
  ASSERT_TRUE(FileModifiedTime(cache_, t));
  EXPECT_EQ(t.Seconds, k2020);  // the cache is the one of before
  const test::AcceptedModel again(text_, 1);
  EXPECT_FALSE(again.LoadedFromCache());
  EXPECT_EQ(again.SeriesNames[1], "KTM_x");
}

TEST_F(Load, AStoppedLoadRaisesReadStoppedAndLeavesTheCacheAsItWas) {
  test::WriteFile(text_, SmallModel().Text());
  std::atomic<bool> stop{true};
  LoadOptions options;
  options.Stop = &stop;
  // Before its first read, and after its last one (the progress hears 100 %
  // before the cache would be written).
  EXPECT_THROW(test::AcceptedModel(text_, options), ReadStopped);
  EXPECT_FALSE(fs::exists(cache_));
  stop = false;
  options.Progress = [&stop](int percent) { stop = percent == 100; };
  EXPECT_THROW(test::AcceptedModel(text_, options), ReadStopped);
  EXPECT_FALSE(fs::exists(cache_));
  // A stopped cache read does not fall back to the text.
  { const test::AcceptedModel write(text_, 1); }
  const std::string good = test::ReadFile(cache_);
  SetTime(text_, k2020);
  SetTime(cache_, k2021);
  stop = true;
  options.Progress = nullptr;
  EXPECT_THROW(test::AcceptedModel(text_, options), ReadStopped);
  EXPECT_EQ(test::ReadFile(cache_), good);
}

TEST_F(Load, ADamagedNewerCacheGivesWayToTheTextWhichRewritesIt) {
  test::WriteFile(text_, SmallModel().Text());
  { const test::AcceptedModel first(text_, 1); }
  const std::string good = test::ReadFile(cache_);
  test::WriteFile(cache_, good.substr(0, 100));
  SetTime(text_, k2020);
  SetTime(cache_, k2021);
  const test::AcceptedModel m(text_, 1);
  EXPECT_FALSE(m.LoadedFromCache());
  EXPECT_EQ(m.SeriesNames[1], "TMP_x");
  ASSERT_EQ(m.Warnings().size(), 1u);
  EXPECT_EQ(m.Warnings()[0].File, cache_);
  EXPECT_GE(m.Warnings()[0].Offset(), 0);
  EXPECT_LE(m.Warnings()[0].Offset(), 100);
  EXPECT_EQ(
      WarningMessage(m.Warnings()[0]).rfind("cache not used: Damaged or incomplete model cache", 0),
      0u)
      << WarningMessage(m.Warnings()[0]);
  EXPECT_EQ(test::ReadFile(cache_), good);
}

// The cache alone, whatever the times: a good one loads though the text is
// newer, a damaged one raises the error the other loads turn into their
// warning; the text is not read and nothing is written.
TEST_F(Load, TheCacheReadAloneLoadsWhateverItsTimeAndRaisesItsRefusal) {
  test::WriteFile(text_, SmallModel().Text());
  { const test::AcceptedModel first(text_, 1); }
  const std::string good = test::ReadFile(cache_);
  SetTime(text_, k2021);
  SetTime(cache_, k2020);
  const CacheAlone cacheOnly{1};
  {
    const test::AcceptedModel m(text_, cacheOnly);
    EXPECT_TRUE(m.LoadedFromCache());
    EXPECT_TRUE(m.Warnings().empty());
    EXPECT_EQ(m.SeriesNames[1], "TMP_x");
  }
  test::WriteFile(cache_, good.substr(0, 100));
  std::string refusal;
  try {
    const test::AcceptedModel m(text_, cacheOnly);
    ADD_FAILURE() << "a damaged cache loaded";
  } catch (const Error& e) {
    EXPECT_EQ(e.FileName(), cache_);
    EXPECT_EQ(e.Line(), 0);
    EXPECT_GE(e.Offset(), 0);
    EXPECT_LE(e.Offset(), 100);
    refusal = Describe(e).Message;
  }
  EXPECT_EQ(test::ReadFile(cache_), good.substr(0, 100));
  // The same refusal is the warning of a load that uses the cache.
  SetTime(text_, k2020);
  SetTime(cache_, k2021);
  const test::AcceptedModel m(text_, 1);
  ASSERT_EQ(m.Warnings().size(), 1u);
  EXPECT_EQ(WarningMessage(m.Warnings()[0]), "cache not used: " + refusal);
  // A text that is not there is not needed.
  fs::remove(text_);
  EXPECT_TRUE(test::AcceptedModel(text_, cacheOnly).LoadedFromCache());
}

TEST_F(Load, ACacheThatCannotBeWrittenLeavesTheLoadAndWhatIsThere) {
  // A folder where the cache goes fails even for root.
  test::WriteFile(text_, SmallModel().Text());
  fs::create_directory(cache_);
  test::WriteFile(cache_ + "/inside", "kept");
  const test::AcceptedModel m(text_, 1);
  EXPECT_EQ(m.SeriesCount, 2);
  ASSERT_EQ(m.Warnings().size(), 1u);
  EXPECT_EQ(WarningMessage(m.Warnings()[0])
                .rfind("cache not written: Cannot replace file \"" + cache_, 0),
            0u)
      << WarningMessage(m.Warnings()[0]);
  EXPECT_EQ(test::ReadFile(cache_ + "/inside"), "kept");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.Path())) ++entries;
  EXPECT_EQ(entries, 2);  // no temporary file
}

TEST_F(Load, ATextNamedLikeItsCacheIsNeverOverwritten) {
  // model.bin is its own cache's name; MODEL.BIN is, where case is ignored
  // (a link to it stands in for such a file system).
  const std::string model = dir_.File("model.bin");
  const std::string upper = dir_.File("MODEL.BIN");
  test::WriteFile(model, SmallModel().Text());
  test::WriteFile(upper, SmallModel().Text());
  fs::create_symlink(upper, dir_.File("MODEL.bin"));
  for (const std::string& path : {model, upper, model}) {
    const test::AcceptedModel m(path, 1);
    EXPECT_EQ(m.SeriesCount, 2) << path;
    ASSERT_EQ(m.Warnings().size(), 1u) << path;
    EXPECT_EQ(WarningMessage(m.Warnings()[0]), "cache not written: it is the model file itself")
        << path;
    EXPECT_EQ(test::ReadFile(path), SmallModel().Text()) << path;
  }
  EXPECT_TRUE(fs::is_symlink(dir_.File("MODEL.bin")));
}

TEST_F(Load, AModelThroughAPipeLoadsWithoutACache) {
  const std::string fifo = dir_.File("tuberia.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { test::WriteFile(fifo, SmallModel().Text()); });
  const test::AcceptedModel m(fifo, 1);
  writer.join();
  EXPECT_FALSE(m.LoadedFromCache());
  EXPECT_EQ(m.SeriesCount, 2);
  EXPECT_EQ(m.StateVarCount, 2);
  EXPECT_TRUE(m.Warnings().empty());
  EXPECT_FALSE(fs::exists(dir_.File("tuberia.bin")));
}

TEST_F(Load, AnInputWithoutLineEndsIsRefusedAtTheLineLimit) {
  try {
    const test::AcceptedModel m("/dev/zero", 1);
    ADD_FAILURE() << "loaded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Line longer than 64 MiB");
    EXPECT_EQ(e.FileName(), "/dev/zero");
    EXPECT_EQ(e.Line(), 1);
  }
}

// The time of a link itself (the file it points at keeps its own).
void SetLinkTime(const std::string& path, long long seconds) {
  const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(Load, ALinkSwitchedToAnOlderTextIsNotServedTheCacheOfTheFirst) {
  // current.txt, through links to v1/a.txt, wrote current.bin; then a link
  // on the way is switched to v2/a.txt, older than the cache: the switched
  // link's own time is the text's (#29).
  fs::create_directories(dir_.Path() / "v1");
  fs::create_directories(dir_.Path() / "v2");
  test::ModelText other = SmallModel();
  other.lines[other.LineOf("serie: KTM_1") - 1] = "serie: KTM_otra";
  test::WriteFile(dir_.File("v1/a.txt"), SmallModel().Text());
  test::WriteFile(dir_.File("v2/a.txt"), other.Text());
  using Link = std::pair<const char*, const char*>;  // name -> target
  const struct {
    const char* name;
    std::vector<Link> links;  // made in this order
    Link switched;
  } cases[] = {
      {"a link to the text", {{"current.txt", "v1/a.txt"}}, {"current.txt", "v2/a.txt"}},
      {"a folder link on the way",
       {{"models", "v1"}, {"current.txt", "models/a.txt"}},
       {"models", "v2"}},
      {"a link to a link",
       {{"mid.txt", "v1/a.txt"}, {"current.txt", "mid.txt"}},
       {"mid.txt", "v2/a.txt"}},
  };
  const std::string model = dir_.File("current.txt");
  const std::string cache = dir_.File("current.bin");
  const auto makeLink = [&](const Link& link, long long time) {
    fs::remove(dir_.File(link.first));
    fs::create_symlink(link.second, dir_.File(link.first));
    SetLinkTime(dir_.File(link.first), time);
  };
  for (const auto& c : cases) {
    fs::remove(cache);
    for (const Link& link : c.links) makeLink(link, k2020);
    SetTime(dir_.File("v1/a.txt"), k2020);
    SetTime(dir_.File("v2/a.txt"), k2020);
    { const test::AcceptedModel first(model, 1); }
    SetTime(cache, k2021);
    makeLink(c.switched, k2021 + 60);
    EXPECT_FALSE(TModeloSintetizadorBORX::CacheServes(model, cache)) << c.name;
    const test::AcceptedModel m(model, 1);
    EXPECT_FALSE(m.LoadedFromCache()) << c.name;
    EXPECT_EQ(m.SeriesNames[0], "KTM_otra") << c.name;
    // Without a change, the cache the text rewrote serves again.
    SetTime(cache, k2021 + 120);
    EXPECT_TRUE(TModeloSintetizadorBORX::CacheServes(model, cache)) << c.name;
    for (const Link& link : c.links) fs::remove(dir_.File(link.first));
  }
}

TEST_F(Load, AModelNamedByADescriptorOrADeviceUsesNoCache) {
  // /dev/stdin and its kind name another file each run (#29); /dev/shm
  // is an ordinary folder.
  test::WriteFile(text_, SmallModel().Text());
  const int fd = ::open(text_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const int savedStdin = ::dup(0);
  ASSERT_GE(savedStdin, 0);
  ASSERT_EQ(::dup2(fd, 0), 0);
  const std::string n = std::to_string(fd);
  for (const std::string& path :
       {"/dev/fd/" + n, "/proc/self/fd/" + n, std::string("/dev/stdin")}) {
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    const test::AcceptedModel m(path, 1);
    EXPECT_EQ(m.SeriesCount, 2) << path;
    EXPECT_FALSE(m.LoadedFromCache()) << path;
    EXPECT_TRUE(m.Warnings().empty()) << path << ": " << WarningMessage(m.Warnings()[0]);
    const std::string cache = TModeloSintetizadorBORX::CacheFileName(path);
    EXPECT_FALSE(fs::exists(cache)) << path;
    fs::remove(cache);  // as root, /dev/stdin.bin could be made
  }
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  ::close(fd);
  test::TempDir shm;
  const std::string inShm = "/dev/shm/" + shm.Path().filename().string() + ".txt";
  test::WriteFile(inShm, SmallModel().Text());
  { const test::AcceptedModel m(inShm, 1); }
  const std::string shmCache = TModeloSintetizadorBORX::CacheFileName(inShm);
  EXPECT_TRUE(fs::exists(shmCache));
  fs::remove(inShm);
  fs::remove(shmCache);
}

TEST_F(Load, AFifoNamedLikeTheCacheIsAWarningAndTheTextIsRead) {
  // Opened without waiting and judged by what is open (#29).
  test::WriteFile(text_, SmallModel().Text());
  SetTime(text_, k2020);
  ASSERT_EQ(::mkfifo(cache_.c_str(), 0600), 0);
  SetTime(cache_, k2021);
  const test::AcceptedModel m(text_, 1);
  EXPECT_FALSE(m.LoadedFromCache());
  EXPECT_EQ(m.SeriesCount, 2);
  ASSERT_EQ(m.Warnings().size(), 1u);
  EXPECT_EQ(m.Warnings()[0].File, cache_);
  EXPECT_EQ(WarningMessage(m.Warnings()[0]),
            "cache not used: Cannot open the cache: it is not a regular file");
  EXPECT_TRUE(IsRegularFile(cache_));  // the text read wrote the cache
}

TEST_F(Load, ACacheGivenAsTheModelIsSaidToBeOne) {
  test::WriteFile(text_, SmallModel().Text());
  { const test::AcceptedModel m(text_, 1); }
  for (const CachePolicy policy : {CachePolicy::UseAndWrite, CachePolicy::TextOnly}) {
    try {
      const test::AcceptedModel m(cache_, LoadOptions{policy, 1, {}});
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "this is a binary model cache, not a model text; give the text it was made from");
      EXPECT_EQ(e.FileName(), cache_);
      EXPECT_EQ(e.Line(), 0);
    }
  }
}

TEST_F(Load, AFileChangedWhileItIsReadIsSaidToHaveChanged) {
  // A text of more than a read's block: cut at the first progress, the
  // read meets the cut part of the way through (#29).
  const std::string big = test::YearModelText({"KTM_a", "TMP_b"}, 30);
  ASSERT_GT(big.size(), std::size_t{2} << 20);
  const std::string small = SmallModel().Text();
  const std::string other = dir_.File("otro.txt");
  const struct {
    const char* name;
    const std::string& text;
    std::function<void()> change;
    std::size_t now;
  } cases[] = {
      {"cut", big, [&] { fs::resize_file(text_, 1000); }, 1000},
      {"cut after it was read whole", small, [&] { fs::resize_file(text_, 10); }, 10},
      {"replaced by a file of the same size", small,
       [&] {
         test::WriteFile(other, small);
         fs::rename(other, text_);
       },
       small.size()},
  };
  for (const auto& c : cases) {
    test::WriteFile(text_, c.text);
    bool changed = false;
    LoadOptions options{CachePolicy::UseAndWrite, 1, [&](int) {
                          if (!std::exchange(changed, true)) c.change();
                        }};
    try {
      const test::AcceptedModel m(text_, options);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "the file changed while it was read (" +
                                           std::to_string(c.text.size()) + " bytes when opened, " +
                                           std::to_string(c.now) + " now)")
          << c.name;
      EXPECT_EQ(e.FileName(), text_) << c.name;
      EXPECT_EQ(e.Line(), 0) << c.name;
    }
    EXPECT_FALSE(fs::exists(cache_)) << c.name;
  }
}

std::atomic<int> g_startsAllowed{0};
int FailAfterAllowed() { return g_startsAllowed.fetch_sub(1) > 0 ? 0 : EAGAIN; }

TEST_F(Load, ThreadsThatCannotBeStartedAreOneWarningPerPoolAndTheSameModel) {
  // The text read and the cache it writes share one pool; the cache read
  // has its own (#29).
  test::WriteFile(text_, SmallModel().Text());
  const test::AcceptedModel one(text_, LoadOptions{CachePolicy::TextOnly, 1, {}});
  SetThreadStartHook(FailAfterAllowed);
  const struct {
    int allowed;
    bool fromCache;
    std::string warning;
  } cases[] = {
      {1, false,
       "only 1 of 4 threads could be started (" + std::string(std::strerror(EAGAIN)) + ")"},
      {0, false,
       "only 0 of 4 threads could be started (" + std::string(std::strerror(EAGAIN)) + ")"},
      {2, true,
       "only 2 of 4 threads could be started (" + std::string(std::strerror(EAGAIN)) + ")"},
  };
  for (const auto& c : cases) {
    fs::remove(cache_);
    if (c.fromCache) {
      { const test::AcceptedModel write(text_, 1); }
      SetTime(text_, k2020);
      SetTime(cache_, k2021);
    }
    g_startsAllowed = c.allowed;
    const test::AcceptedModel m(text_, 4);
    EXPECT_EQ(m.LoadedFromCache(), c.fromCache) << c.warning;
    ASSERT_EQ(m.Warnings().size(), 1u) << c.warning;
    EXPECT_EQ(m.Warnings()[0].File, "") << c.warning;
    EXPECT_EQ(WarningMessage(m.Warnings()[0]), c.warning);
    EXPECT_EQ(m.SeriesNames[1], one.SeriesNames[1]) << c.warning;
    EXPECT_EQ(m.Deformers[1][2]->Samples->Element(4), one.Deformers[1][2]->Samples->Element(4))
        << c.warning;
    EXPECT_TRUE(fs::exists(cache_)) << c.warning;
  }
  SetThreadStartHook(nullptr);
}

// Runs f with the time zone tz, then puts the previous one back.
template <class F>
void InTimeZone(const char* tz, F f) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TZ", tz, 1);
  ::tzset();
  f();
  if (old != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST_F(Load, FreshnessComparesInstantsThroughTheHourThatRepeats) {
  // 2021-10-31 in Madrid: 02:00-03:00 comes twice. The cache written at
  // 02:30 summer time (00:30 UTC) is older than a text edited at 02:10
  // winter time (01:10 UTC), although its clock time is later.
  test::WriteFile(text_, "t");
  test::WriteFile(cache_, "c");
  InTimeZone("Europe/Madrid", [&] {
    const long long summer0230 = 1635640200, winter0210 = 1635642600;
    SetTime(cache_, summer0230);
    SetTime(text_, winter0210);
    EXPECT_FALSE(TModeloSintetizadorBORX::CacheServes(text_, cache_));
    SetTime(text_, summer0230);
    SetTime(cache_, winter0210);
    EXPECT_TRUE(TModeloSintetizadorBORX::CacheServes(text_, cache_));
    // The cut-off stays a local date: 2013-10-14 00:00 in Madrid.
    const long long cutoff = 1381701600;  // 2013-10-13 22:00 UTC
    SetTime(text_, cutoff - 86400);
    SetTime(cache_, cutoff);
    EXPECT_FALSE(TModeloSintetizadorBORX::CacheServes(text_, cache_));
    SetTime(cache_, cutoff + 1);
    EXPECT_TRUE(TModeloSintetizadorBORX::CacheServes(text_, cache_));
  });
}

TEST(ConcurrentLoads, TwoThreadsWithTheirOwnSettingsLoadAtOnce) {
  // Each thread switches its own settings to the file convention and back;
  // the workers of a load read numbers as their loader does.
  test::TempDir dir;
  const std::string text = dir.File("modelo.txt");
  test::WriteFile(text, SmallModel().Text());
  LoadOptions o;
  o.Cache = CachePolicy::TextOnly;
  o.Threads = 2;
  auto loads = [&](char decimal, char thousands, int* failures) {
    FormatSettings& f = CurrentFormat();
    f.DecimalSeparator = decimal;
    f.ThousandSeparator = thousands;
    InitFormatSwitch();
    for (int k = 0; k < 200; ++k) {
      try {
        const test::AcceptedModel m(text, o);
        if (m.Deformers[0][1]->Samples->Element(2) != 0.5 || m.StateVarCount != 2) ++*failures;
      } catch (const Error&) {
        ++*failures;
      }
      if (CurrentFormat().DecimalSeparator != decimal || FormatSwitchDepth() != 0) ++*failures;
    }
  };
  int commaFailures = 0, pointFailures = 0;
  std::thread comma(loads, ',', '.', &commaFailures);
  std::thread point(loads, '.', ',', &pointFailures);
  comma.join();
  point.join();
  EXPECT_EQ(commaFailures, 0);
  EXPECT_EQ(pointFailures, 0);
}

}  // namespace
}  // namespace borx
