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
#include <optional>
#include <thread>
#include <utility>

#include "model/cachealone.hpp"
#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/filereader.hpp"
#include "platform/safefile.hpp"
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
  test::MakeCacheNewer(text_, cache_);
  FileTime before;
  ASSERT_TRUE(FileModifiedTime(cache_, before));
  const test::AcceptedModel m(text_, textOnly);
  EXPECT_FALSE(m.LoadedFromCache());
  EXPECT_TRUE(m.Warnings().empty());
  EXPECT_EQ(test::ReadFile(cache_), "not a cache");
  FileTime t;
  ASSERT_TRUE(FileModifiedTime(cache_, t));
  EXPECT_EQ(t, before);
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
  test::MakeCacheNewer(text_, cache_);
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
  test::MakeCacheNewer(text_, cache_);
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
  test::MakeCacheNewer(text_, cache_);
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
    // Every change time so far is before now; times ahead of it by less
    // than a minute are no times from the future (#47).
    const long long now = CurrentTime().Seconds;
    SetTime(cache, now + 1);
    makeLink(c.switched, now + 30);
    EXPECT_FALSE(TModeloSintetizadorBORX::CacheServes(model, cache)) << c.name;
    const test::AcceptedModel m(model, 1);
    EXPECT_FALSE(m.LoadedFromCache()) << c.name;
    EXPECT_EQ(m.SeriesNames[0], "KTM_otra") << c.name;
    // Without a change, the cache the text rewrote serves again.
    SetTime(cache, now + 31);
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

TEST_F(Load, AModelReachedThroughALinkToDescriptorsUsesNoCache) {
  // Judged once the links on its way are resolved (#47): a folder link to
  // the process's descriptors, a link to a descriptor, a link to that
  // link, and a link through the folder link. The descriptors' folder
  // stands in for /dev, which a test leaves alone; without the judgement
  // the cache would go to fds/N.bin, which cannot be made (a warning), or
  // beside the link, for whatever the descriptor names next time.
  test::WriteFile(text_, SmallModel().Text());
  const int fd = ::open(text_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string n = std::to_string(fd);
  fs::create_directory_symlink("/proc/self/fd", dir_.File("fds"));
  fs::create_symlink("/proc/self/fd/" + n, dir_.File("mine.txt"));
  fs::create_symlink("mine.txt", dir_.File("again.txt"));
  fs::create_symlink("fds/" + n, dir_.File("through.txt"));
  for (const std::string& path : {dir_.File("fds/" + n), dir_.File("mine.txt"),
                                  dir_.File("again.txt"), dir_.File("through.txt")}) {
    EXPECT_TRUE(IsDescriptorOrDevicePath(path)) << path;
    const test::AcceptedModel m(path, 1);
    EXPECT_EQ(m.SeriesCount, 2) << path;
    EXPECT_FALSE(m.LoadedFromCache()) << path;
    EXPECT_TRUE(m.Warnings().empty()) << path << ": " << WarningMessage(m.Warnings()[0]);
    EXPECT_FALSE(fs::exists(TModeloSintetizadorBORX::CacheFileName(path))) << path;
  }
  ::close(fd);
}

// Waits until the file system's clock has passed t, so that a file changed
// from then on is dated later: file times advance in ticks, and changes
// within one tick share a time. No timed assertion: it waits for the
// clock, whatever it takes.
void PassFileTime(const std::string& probe, FileTime t) {
  for (FileTime now = t; !(now > t);) {
    test::WriteFile(probe, "x");
    const std::optional<FileState> st = StateOf(probe);
    ASSERT_TRUE(st);
    now = {st->CtimeSeconds, static_cast<int>(st->CtimeNanoseconds)};
  }
  fs::remove(probe);
}

// What another process does at a step of the cache's write: the hook runs
// it the first time the step comes.
const char* g_changeAt = nullptr;
std::function<void()> g_change;
int ChangeAtStep(const char* step) {
  if (g_changeAt != nullptr && std::strcmp(step, g_changeAt) == 0) {
    g_changeAt = nullptr;
    g_change();
  }
  return 0;
}

TEST_F(Load, ATextChangedWhileItsCacheIsWrittenGetsNoCacheAndTheLoadIsWarned) {
  // Just before the cache is put in place, the text is still the file
  // opened, of the same size, modification and change times, or the cache
  // is not put there: newer than the text, it would serve the model read
  // from the text before (#47). Changed while the cache is written, or
  // just before its rename.
  test::ModelText changed = SmallModel();
  changed.lines[changed.LineOf("serie: KTM_1") - 1] = "serie: KTM_9";
  const std::string other = dir_.File("otro.txt");
  const struct {
    const char* name;
    const char* step;
    std::function<void()> change;
  } cases[] = {
      {"rewritten in place", "write", [&] { test::WriteFile(text_, changed.Text()); }},
      {"another file moved in its place (mv)", "rename",
       [&] {
         test::WriteFile(other, changed.Text());
         SetTime(other, k2020);
         fs::rename(other, text_);
       }},
      {"rewritten with its time set back (cp -p)", "rename",
       [&] {
         test::WriteFile(text_, changed.Text());
         SetTime(text_, k2020);
       }},
  };
  for (const auto& c : cases) {
    fs::remove(cache_);
    test::WriteFile(text_, SmallModel().Text());
    SetTime(text_, k2020);
    FileTime opened;
    ASSERT_TRUE(LatestFileTime(text_, opened));
    g_changeAt = c.step;
    g_change = [&] {
      PassFileTime(dir_.File("reloj"), opened);
      c.change();
    };
    SetFileFaultHook(ChangeAtStep);
    const test::AcceptedModel m(text_, 1);
    SetFileFaultHook(nullptr);
    EXPECT_EQ(g_changeAt, nullptr) << c.name;
    EXPECT_EQ(m.SeriesNames[0], "KTM_1") << c.name;  // the model stands
    ASSERT_EQ(m.Warnings().size(), 1u) << c.name;
    EXPECT_EQ(WarningText(m.Warnings()[0]),
              cache_ + ": cache not written: the model file changed while the cache was written")
        << c.name;
    EXPECT_FALSE(fs::exists(cache_)) << c.name;
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.Path())) ++entries;
    EXPECT_EQ(entries, 1) << c.name;  // the text alone: no temporary file
    // The next load reads the text as it is, and writes its cache.
    const test::AcceptedModel next(text_, 1);
    EXPECT_FALSE(next.LoadedFromCache()) << c.name;
    EXPECT_EQ(next.SeriesNames[0], "KTM_9") << c.name;
    EXPECT_TRUE(next.Warnings().empty()) << c.name;
    EXPECT_TRUE(fs::exists(cache_)) << c.name;
  }
}

TEST_F(Load, ATextPutInPlaceWithAnOlderTimeIsReadNotServedTheCacheOfTheOneItReplaced) {
  // mv, cp -p, tar x and rsync -a give the text an older modification time
  // than the cache of the text it replaces; its change time is the moment
  // it was put there, and the text's time is the later of the two (#47).
  test::ModelText replacing = SmallModel();
  replacing.lines[replacing.LineOf("serie: KTM_1") - 1] = "serie: KTM_nueva";
  const std::string other = dir_.File("nuevo.txt");
  const struct {
    const char* name;
    std::function<void()> putInPlace;
  } cases[] = {
      {"moved in place (mv)", [&] { fs::rename(other, text_); }},
      {"copied with its time (cp -p)",
       [&] {
         test::WriteFile(text_, replacing.Text());
         SetTime(text_, k2020);
       }},
  };
  for (const auto& c : cases) {
    test::WriteFile(text_, SmallModel().Text());
    test::WriteFile(other, replacing.Text());
    SetTime(other, k2020);
    SetTime(text_, k2020);
    { const test::AcceptedModel first(text_, 1); }
    // The cache as new as the clock, newer than both texts.
    FileTime newest;
    ASSERT_TRUE(LatestFileTime(text_, newest));
    FileTime cacheTime = std::max(CurrentTime(), FileTime{newest.Seconds + 1, 0});
    const struct timespec t[2] = {{cacheTime.Seconds, cacheTime.Nanoseconds},
                                  {cacheTime.Seconds, cacheTime.Nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, cache_.c_str(), t, 0), 0);
    EXPECT_TRUE(TModeloSintetizadorBORX::CacheServes(text_, cache_)) << c.name;
    PassFileTime(dir_.File("reloj"), cacheTime);
    c.putInPlace();
    const test::AcceptedModel m(text_, 1);
    EXPECT_FALSE(m.LoadedFromCache()) << c.name;
    EXPECT_EQ(m.SeriesNames[0], "KTM_nueva") << c.name;
    EXPECT_TRUE(m.Warnings().empty()) << c.name;
  }
}

TEST_F(Load, ACacheDatedInTheFutureIsNotUsedAndTheTextReadRewritesIt) {
  // A cache copied from a machine whose clock runs fast would serve its
  // model until the clock caught up, whatever became of the text (#47); a
  // clock less than a minute apart is no such clock.
  test::WriteFile(text_, SmallModel().Text());
  const struct {
    long long ahead;
    bool used;
  } cases[] = {{3600, false}, {30, true}};
  for (const auto& c : cases) {
    { const test::AcceptedModel first(text_, LoadOptions{CachePolicy::UseAndWrite, 1, {}}); }
    const long long dated = CurrentTime().Seconds + c.ahead;
    SetTime(cache_, dated);
    const test::AcceptedModel m(text_, 1);
    EXPECT_EQ(m.LoadedFromCache(), c.used) << c.ahead;
    EXPECT_EQ(m.SeriesNames[0], "KTM_1") << c.ahead;
    FileTime t;
    ASSERT_TRUE(FileModifiedTime(cache_, t));
    if (c.used) {
      EXPECT_TRUE(m.Warnings().empty()) << c.ahead;
      EXPECT_EQ(t.Seconds, dated);
      continue;
    }
    ASSERT_EQ(m.Warnings().size(), 1u);
    const LoadWarning& w = m.Warnings()[0];
    EXPECT_EQ(w.Kind, LoadWarningKind::CacheInTheFuture);
    EXPECT_EQ(w.File, cache_);
    EXPECT_GT(w.Seconds, c.ahead - 10);
    EXPECT_LE(w.Seconds, c.ahead);
    EXPECT_EQ(WarningMessage(w), "cache not used: it is dated " + std::to_string(w.Seconds) +
                                     " s after the current time");
    EXPECT_LE(t, CurrentTime());  // rewritten by the text read
  }
}

TEST_F(Load, ATextDatedInTheFutureIsReadEachTimeWithAWarningOnceALoad) {
  // Newer than every cache written before its date, it is read at every
  // load until then: each load says so once (#47). A text read alone, or
  // dated less than a minute ahead, has nothing to say.
  test::WriteFile(text_, SmallModel().Text());
  SetTime(text_, CurrentTime().Seconds + 3600);
  for (int load = 0; load < 2; ++load) {
    const test::AcceptedModel m(text_, 1);
    EXPECT_FALSE(m.LoadedFromCache()) << load;
    ASSERT_EQ(m.Warnings().size(), 1u) << load;
    const LoadWarning& w = m.Warnings()[0];
    EXPECT_EQ(w.Kind, LoadWarningKind::TextInTheFuture);
    EXPECT_EQ(WarningText(w), text_ + ": the model file is dated " + std::to_string(w.Seconds) +
                                  " s after the current time: no cache can serve it until then");
    EXPECT_GT(w.Seconds, 3590);
  }
  EXPECT_TRUE(
      test::AcceptedModel(text_, LoadOptions{CachePolicy::TextOnly, 1, {}}).Warnings().empty());
  SetTime(text_, CurrentTime().Seconds + 30);
  EXPECT_TRUE(test::AcceptedModel(text_, 1).Warnings().empty());
}

TEST_F(Load, AFifoNamedLikeTheCacheIsAWarningAndTheTextIsRead) {
  // Opened without waiting and judged by what is open (#29).
  test::WriteFile(text_, SmallModel().Text());
  ASSERT_EQ(::mkfifo(cache_.c_str(), 0600), 0);
  test::MakeCacheNewer(text_, cache_);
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
  // read meets the cut part of the way through (#29). The message says
  // what changed (#50: a file of the same size was said to have changed
  // from its size to the same).
  const std::string big = test::YearModelText({"KTM_a", "TMP_b"}, 30);
  ASSERT_GT(big.size(), std::size_t{2} << 20);
  const std::string small = SmallModel().Text();
  const std::string other = dir_.File("otro.txt");
  const std::string bytes = std::to_string(small.size()) + " bytes";
  const struct {
    const char* name;
    const std::string& text;
    std::function<void()> change;
    std::string what;
  } cases[] = {
      {"cut", big, [&] { fs::resize_file(text_, 1000); },
       std::to_string(big.size()) + " bytes when opened, 1000 now"},
      {"cut after it was read whole", small, [&] { fs::resize_file(text_, 10); },
       bytes + " when opened, 10 now"},
      {"replaced by a file of the same size", small,
       [&] {
         test::WriteFile(other, small);
         fs::rename(other, text_);
       },
       "another file has its name now"},
      {"touched", small,
       [&] { fs::last_write_time(text_, fs::last_write_time(text_) + std::chrono::hours(1)); },
       "its modification time, not its size of " + bytes},
      {"its mode changed", small,
       [&] {
         const std::optional<FileState> st = StateOf(text_);
         PassFileTime(dir_.File("reloj"),
                      {st->CtimeSeconds, static_cast<int>(st->CtimeNanoseconds)});
         fs::permissions(text_, fs::perms::owner_exec, fs::perm_options::add);
       },
       "its change time, not its size of " + bytes + " nor its modification time"},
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
      EXPECT_EQ(std::string(e.what()), "the file changed while it was read (" + c.what + ")")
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
      test::MakeCacheNewer(text_, cache_);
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
  // winter time (01:10 UTC), although its clock time is later. The files'
  // modification times alone: their change times, the moment they were
  // set, are later than both (#47).
  test::WriteFile(text_, "t");
  test::WriteFile(cache_, "c");
  const auto serves = [&] {
    FileTime text, cache;
    EXPECT_TRUE(FileModifiedTime(text_, text) && FileModifiedTime(cache_, cache));
    return TModeloSintetizadorBORX::Freshness(text, cache, CurrentTime()) == CacheFreshness::Serves;
  };
  InTimeZone("Europe/Madrid", [&] {
    const long long summer0230 = 1635640200, winter0210 = 1635642600;
    SetTime(cache_, summer0230);
    SetTime(text_, winter0210);
    EXPECT_FALSE(serves());
    SetTime(text_, summer0230);
    SetTime(cache_, winter0210);
    EXPECT_TRUE(serves());
    // The cut-off stays a local date: 2013-10-14 00:00 in Madrid.
    const long long cutoff = 1381701600;  // 2013-10-13 22:00 UTC
    SetTime(text_, cutoff - 86400);
    SetTime(cache_, cutoff);
    EXPECT_FALSE(serves());
    SetTime(cache_, cutoff + 1);
    EXPECT_TRUE(serves());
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
