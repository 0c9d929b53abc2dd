#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "model/cachealone.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"
#include "platform/textfile.hpp"
#include "tests/model/accepted.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"
#include "texts/warnings.hpp"

namespace borx {
namespace {

using test::ModelText;
using test::SmallModel;

// Cache bytes built by hand from the layout.
struct Bytes {
  // The calls append here and return the object, so a layout is written as one chain in file
  // order.
  std::string b;
  Bytes& I32(int v) { return Raw(&v, 4); }
  Bytes& I16(std::int16_t v) { return Raw(&v, 2); }
  Bytes& F64(double v) { return Raw(&v, 8); }
  Bytes& Str(const std::string& s) {
    // A string is its length as a 32-bit integer followed by the characters, with no terminator:
    // "KTM_a" takes 4 + 5 bytes.
    I32(static_cast<int>(s.size()));
    b += s;
    return *this;
  }
  Bytes& Raw(const void* p, std::size_t n) {
    // Copies the value's memory as it stands, so numbers come out in the byte order of the machine
    // that runs the test.
    b.append(static_cast<const char*>(p), n);
    return *this;
  }
};

// Sets a file's modification time to a local date-time plus nanoseconds.
void SetTime(const std::string& path, int y, int mo, int d, int h, long ns) {
  // The C fields count years from 1900 and months from 0, so 14 October 2013 becomes 113, 9 and
  // 14.
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  // Minus one lets mktime work out whether summer time applies on that date; a fixed 0 would shift
  // summer dates by an hour where it does.
  tm.tm_isdst = -1;
  const std::time_t t = mktime(&tm);
  struct timespec times[2] = {{t, ns}, {t, ns}};
  // A fatal assertion returns from this helper alone, which has to be void for it; the calling
  // test goes on with its failure recorded.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Cache : public ::testing::Test {
 protected:
  std::string WriteModel(const ModelText& text, const char* name = "modelo.txt") {
    const std::string p = dir_.File(name);
    test::WriteFile(p, text.Text());
    return p;
  }
  test::TempDir dir_;
};

// One series of two steps with the quantisation cases, one square filter,
// no reducer.
ModelText TinyModel() {
  // The first step lists its samples downwards, 65 before 0, so the sort shows in the cache. That
  // line is lines[7], which a later test replaces by index.
  return ModelText{{"libre", "NSeries 1", "NPasos 2", "NMuestras 2", "NOtro 5", "n KTM_a", "ign",
                    "p x 65 0", "p x 7 7", "ign", "ign", "NCOLSB 1", "ign", "sin etiqueta", "ign",
                    "f 1 x 0.5 | -2", "ign"}};
}

TEST_F(Cache, BytesFollowTheLayout) {
  const std::string text = WriteModel(TinyModel());
  test::AcceptedModel m(text);
  Bytes want;
  want.I32(-1).I32(2).I32(1).I32(2).I32(2).I32(5).Str("KTM_a");
  want.F64(65.0 / 65000).F64(32.5).I16(-32499).I16(32500);  // samples 0 and 65
  want.F64(1).F64(7).I16(0).I16(0);                         // all samples 7
  want.I32(1).I32(1).I32(1).F64(0.5).F64(-2);               // F, NCOLSB, NCOLSA, A row, B row
  want.I32(0).I32(0);                                       // no state variables, no Raux
  EXPECT_EQ(test::ReadFile(TModeloSintetizadorBORX::CacheFileName(text)), want.b);
  EXPECT_EQ(65.0 / 65000, 0.001);
}

// The layout's end is known: bytes after it leave the model as it is and
// are warned of (#50: they went unsaid).
TEST_F(Cache, BytesAfterTheLayoutAreWarnedOfAndTheCacheServes) {
  const std::string text = WriteModel(TinyModel());
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  { const test::AcceptedModel written(text); }
  const std::string layout = test::ReadFile(cache);
  const std::string end = std::to_string(layout.size());
  ASSERT_EQ(end.size(), 3u);  // 100,000 more is 100,END
  const struct {
    std::size_t extra;
    std::string english, spanish;
  } cases[] = {
      {1, end + " of " + std::to_string(layout.size() + 1),
       end + " de " + std::to_string(layout.size() + 1)},
      {100000, end + " of 100," + std::to_string(layout.size()),
       end + " de 100." + std::to_string(layout.size())},
  };
  for (const auto& c : cases) {
    test::WriteFile(cache, layout + std::string(c.extra, '\x7f'));
    test::MakeCacheNewer(text, cache);
    const test::AcceptedModel m(text);
    EXPECT_TRUE(m.LoadedFromCache()) << c.extra;
    ASSERT_EQ(m.Warnings().size(), 1u) << c.extra;
    const LoadWarning& w = m.Warnings()[0];
    EXPECT_EQ(WarningText(w), cache + ": cache used, but its data end at byte " + c.english);
    EXPECT_EQ(WarningText(w, Language::Spanish),
              "se usó la caché " + cache + ", pero sus datos terminan en el byte " + c.spanish);
    EXPECT_EQ(w.Offset(), static_cast<long long>(layout.size())) << c.extra;
    EXPECT_EQ(m.SeriesNames[0], "KTM_a") << c.extra;
    EXPECT_EQ(m.Deformers[0][1]->Samples->Element(2), 7) << c.extra;
    // Not rewritten: it served.
    EXPECT_EQ(test::ReadFile(cache).size(), layout.size() + c.extra) << c.extra;
  }
}

TEST_F(Cache, RoundTripKeepsEverythingButTheQuantisedSamples) {
  const std::string text = WriteModel(SmallModel());
  test::AcceptedModel fromText(text);
  test::MakeCacheNewer(text, TModeloSintetizadorBORX::CacheFileName(text));
  test::AcceptedModel fromCache(text);
  ASSERT_TRUE(fromCache.LoadedFromCache());
  EXPECT_EQ(fromCache.FormatVersion, 2);
  EXPECT_EQ(fromCache.SeriesCount, 2);
  EXPECT_EQ(fromCache.StepCount, 3);
  EXPECT_EQ(fromCache.FourthCount, 7);
  EXPECT_EQ(fromCache.SeriesNames, fromText.SeriesNames);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      const TVectR& a = *fromText.Deformers[i][j]->Samples;
      const TVectR& b = *fromCache.Deformers[i][j]->Samples;
      ASSERT_EQ(a.N, b.N);
      const double step = (a.Element(a.N) - a.Element(1)) / 65000;
      for (int k = 1; k <= a.N; ++k) EXPECT_LE(std::fabs(a.Element(k) - b.Element(k)), 1.5 * step);
    }
  auto sameMatrix = [](const TMatR& x, const TMatR& y) {
    if (x.NRows != y.NRows || x.NCols != y.NCols) return false;
    for (int i = 1; i <= x.NRows; ++i)
      for (int j = 1; j <= x.NCols; ++j)
        if (x.Element(i, j) != y.Element(i, j)) return false;
    return true;
  };
  EXPECT_TRUE(sameMatrix(*fromText.MatrixA, *fromCache.MatrixA));
  EXPECT_TRUE(sameMatrix(*fromText.MatrixB, *fromCache.MatrixB));
  EXPECT_TRUE(sameMatrix(*fromText.StateReducer, *fromCache.StateReducer));
  EXPECT_TRUE(sameMatrix(*fromText.ReducerInverse, *fromCache.ReducerInverse));
  EXPECT_TRUE(sameMatrix(*fromText.Raux, *fromCache.Raux));
  EXPECT_EQ(fromCache.RauxRowCount, 1);
  EXPECT_EQ(fromCache.StateVarNames, fromText.StateVarNames);
  EXPECT_EQ(fromCache.DiscretisationCounts, fromText.DiscretisationCounts);
  EXPECT_EQ(fromCache.DiscretisationValues, fromText.DiscretisationValues);
  EXPECT_EQ(fromCache.FilterOrder, fromText.FilterOrder);
  // All-equal samples come back equal.
  EXPECT_EQ(fromCache.Deformers[1][2]->Samples->Element(4), 7);
}

TEST_F(Cache, WithoutReducerTheCacheGivesEmptyMatrices) {
  const std::string text = WriteModel(TinyModel());
  {
    test::AcceptedModel m(text);
    EXPECT_FALSE(m.StateReducer);
  }
  test::MakeCacheNewer(text, TModeloSintetizadorBORX::CacheFileName(text));
  test::AcceptedModel m(text);
  ASSERT_TRUE(m.LoadedFromCache());
  ASSERT_TRUE(m.StateReducer && m.ReducerInverse);
  EXPECT_EQ(m.StateReducer->NRows, 0);
  EXPECT_EQ(m.ReducerInverse->NCols, 0);
  EXPECT_FALSE(m.Raux);
  EXPECT_EQ(m.Deformers[0][0]->Samples->Element(1), -32499 * 0.001 + 32.5);
}

// Codes the writer never makes (out of order, a negative or zero scale,
// -0.0 beside 0.0) still give each step its samples sorted, as from a text.
TEST_F(Cache, StepsWhoseCodesAreNotAscendingAreSorted) {
  struct Case {
    const char* name;
    double scale, offset;
    std::vector<std::int16_t> codes;
    std::vector<double> sorted;
  };
  const Case cases[] = {
      {"descending codes", 1, 0, {3, 1, 2}, {1, 2, 3}},
      {"negative scale", -1, 0, {1, 2, 3}, {-3, -2, -1}},
      {"zero scale", 0, 5, {1, 2, 3}, {5, 5, 5}},
      {"ascending", 0.5, 1, {-2, 0, 2}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    const std::string text = dir_.File("orden.txt");
    test::WriteFile(text, "no importa");
    Bytes b;
    b.I32(-1).I32(2).I32(1).I32(1).I32(3).I32(0).Str("TMP_v").F64(c.scale).F64(c.offset);
    for (std::int16_t code : c.codes) b.I16(code);
    b.I32(1).I32(1).I32(1).F64(2).F64(4).I32(0).I32(0);
    const std::string cache = dir_.File("orden.bin");
    test::WriteFile(cache, b.b);
    test::MakeCacheNewer(text, cache);
    test::AcceptedModel m(text);
    ASSERT_TRUE(m.LoadedFromCache()) << c.name;
    const TVectR& v = *m.Deformers[0][0]->Samples;
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(v.Element(k), c.sorted[k - 1]) << c.name << " " << k;
    EXPECT_EQ(m.Deformers[0][0]->XMin, c.sorted[0]) << c.name;
  }
}

TEST_F(Cache, OlderLayoutWithoutMarker) {
  const std::string text = dir_.File("viejo.txt");
  test::WriteFile(text, "no importa");
  Bytes old;
  old.I32(1).I32(1).I32(1).I32(0).Str("TMP_v").F64(1).F64(3).I16(0);
  old.I32(1).I32(1).F64(2).F64(4);                   // NCOLSB, NCOLSA, A, B: no filter count
  old.I32(1).I32(2).Str("e").F64(1).F64(-1).F64(1);  // one state variable; ends here
  const std::string cache = dir_.File("viejo.bin");
  test::WriteFile(cache, old.b);
  test::MakeCacheNewer(text, cache);
  test::AcceptedModel m(text);
  ASSERT_TRUE(m.LoadedFromCache());
  EXPECT_EQ(m.FormatVersion, 0);
  EXPECT_EQ(m.SeriesNames[0], "TMP_v");
  EXPECT_EQ(m.Deformers[0][0]->Samples->Element(1), 3);
  EXPECT_EQ(m.MatrixA->Element(1, 1), 2);
  EXPECT_EQ(m.StateVarCount, 1);
  EXPECT_FALSE(m.Raux);
  EXPECT_EQ(m.RauxRowCount, 0);
  // The same with an auxiliary row count of 0 at the end.
  old.I32(0);
  test::WriteFile(cache, old.b);
  test::MakeCacheNewer(text, cache);
  test::AcceptedModel again(text);
  EXPECT_TRUE(again.LoadedFromCache());
  EXPECT_TRUE(again.Warnings().empty());
}

// The times' rule (#47): the cache serves when it is strictly newer than
// the text and than the cut-off date, and not dated more than a minute
// after now.
TEST(CacheFreshness, TheCacheServesOnlyWhenStrictlyNewerAndNotFromTheFuture) {
  const auto at = [](int y, int mo, int d, int ns) {
    FileTime t = LocalDate(y, mo, d);
    t.Nanoseconds = ns;
    return t;
  };
  const FileTime now = at(2022, 6, 1, 500);
  const FileTime minuteOn = {now.Seconds + kFutureSlackSeconds, now.Nanoseconds};
  const FileTime justBeyond = {minuteOn.Seconds, minuteOn.Nanoseconds + 1};
  const FileTime hourOn = {now.Seconds + 3600, 0};
  const struct {
    const char* name;
    FileTime text, cache;
    CacheFreshness freshness;
  } cases[] = {
      {"newer cache", at(2020, 1, 1, 0), at(2021, 1, 1, 0), CacheFreshness::Serves},
      {"equal times", at(2021, 1, 1, 0), at(2021, 1, 1, 0), CacheFreshness::NotNewer},
      {"one nanosecond newer", at(2021, 1, 1, 0), at(2021, 1, 1, 1), CacheFreshness::Serves},
      {"older cache", at(2022, 1, 1, 0), at(2021, 1, 1, 0), CacheFreshness::NotNewer},
      {"cache at the cut-off date", at(2000, 1, 1, 0), at(2013, 10, 14, 0), CacheFreshness::CutOff},
      {"cache just after the cut-off date", at(2000, 1, 1, 0), at(2013, 10, 14, 1),
       CacheFreshness::Serves},
      {"cache a minute ahead of the clock", at(2021, 1, 1, 0), minuteOn, CacheFreshness::Serves},
      {"cache more than a minute ahead", at(2021, 1, 1, 0), justBeyond,
       CacheFreshness::InTheFuture},
      {"cache an hour ahead, the text edited since", now, hourOn, CacheFreshness::InTheFuture},
      {"text and cache ahead", hourOn, {hourOn.Seconds + 1, 0}, CacheFreshness::InTheFuture},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TModeloSintetizadorBORX::Freshness(c.text, c.cache, now), c.freshness) << c.name;
}

TEST_F(Cache, TheCacheServesOnlyWhenNewerThanTheTextsNewestTime) {
  // The text's newest time is its change time, the moment it was last
  // written or had its time set: the cache is compared with that.
  const std::string text = WriteModel(TinyModel());
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  { test::AcceptedModel m(text); }
  SetTime(text, 2020, 1, 1, 0, 0);
  FileTime newest;
  ASSERT_TRUE(LatestFileTime(text, newest));
  const auto setCache = [&](FileTime t) {
    const struct timespec times[2] = {{t.Seconds, t.Nanoseconds}, {t.Seconds, t.Nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, cache.c_str(), times, 0), 0);
  };
  const struct {
    const char* name;
    FileTime cache;
    bool serves;
  } cases[] = {
      {"as new as the text's change", newest, false},
      {"a nanosecond newer", {newest.Seconds, newest.Nanoseconds + 1}, true},
      {"newer than the text's modification time only", LocalDate(2021, 1, 1), false},
  };
  for (const auto& c : cases) {
    setCache(c.cache);
    EXPECT_EQ(TModeloSintetizadorBORX::CacheServes(text, cache), c.serves) << c.name;
    test::AcceptedModel m(text);
    EXPECT_EQ(m.LoadedFromCache(), c.serves) << c.name;
  }
  // A cache alone is not used: the missing text is reported.
  std::filesystem::remove(text);
  EXPECT_THROW_SPANISH(test::AcceptedModel m(text), Error,
                       "Datos sintetizador, NO Encuentro el archivo:" + text);
}

// What follows the last dot of the file name is replaced, so "a.b.txt" keeps its first dot. A dot
// in a directory, as in "/dir.x/eolica", is not taken for an extension, and a name without one has
// ".bin" added.
TEST_F(Cache, CacheNames) {
  const struct {
    const char* text;
    const char* cache;
  } cases[] = {{"/m/eolica.txt", "/m/eolica.bin"},
               {"eolica", "eolica.bin"},
               {"eolica.", "eolica.bin"},
               {"a.b.txt", "a.b.bin"},
               {"/dir.x/eolica", "/dir.x/eolica.bin"},
               {"./m", "./m.bin"}};
  for (const auto& c : cases) EXPECT_EQ(TModeloSintetizadorBORX::CacheFileName(c.text), c.cache);
}

TEST_F(Cache, ACacheCutAtAnyByteOrWithLyingCountsFailsClearly) {
  const std::string text = WriteModel(SmallModel());
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  { test::AcceptedModel m(text); }
  const std::string good = test::ReadFile(cache);
  auto load = [&](const std::string& bytes) -> std::string {
    test::WriteFile(cache, bytes);
    test::MakeCacheNewer(text, cache);
    // A cache the reader refuses gives way to the text; its error is the
    // load's warning.
    const test::AcceptedModel m(text);
    if (m.LoadedFromCache()) return "";
    if (m.Warnings().size() != 1) return "no warning";
    const LoadWarning& w = m.Warnings()[0];
    EXPECT_EQ(w.File, cache);
    if (WarningMessage(w).find("byte") != std::string::npos) {
      EXPECT_GE(w.Offset(), 0) << WarningMessage(w);
    }
    return WarningMessage(w);
  };
  EXPECT_EQ(load(good), "");
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_NE(load(good.substr(0, cut)).find("byte"), std::string::npos) << "cut at " << cut;
  // Every int32 position turned into a huge or a negative count.
  for (std::size_t at = 0; at + 4 <= 24; at += 4)
    for (int v : {0x7fffffff, -5}) {
      std::string bad = good;
      std::memcpy(bad.data() + at, &v, 4);
      const std::string msg = load(bad);
      if (at == 4 || at == 20) continue;  // version and fourth count take any value
      EXPECT_NE(msg.find("byte"), std::string::npos) << "at " << at << " value " << v;
    }
}

// The hook is asked at each named step of a file operation: a nonzero result is the error number
// to fail with, and 0 lets the step go on.
int FailWrites(const char* step) { return std::strcmp(step, "write") == 0 ? EFBIG : 0; }

TEST_F(Cache, AFailedWriteKeepsThePreviousCacheAndTheModelLoadsWithAWarning) {
  const std::string text = WriteModel(SmallModel());
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  test::WriteFile(cache, "previous cache");
  SetTime(text, 2021, 1, 1, 0, 0);
  SetTime(cache, 2020, 1, 1, 0, 0);  // older than the text: it is rewritten
  SetFileFaultHook(FailWrites);
  {
    const test::AcceptedModel m(text);
    EXPECT_EQ(m.SeriesCount, 2);
    ASSERT_EQ(m.Warnings().size(), 1u);
    EXPECT_EQ(m.Warnings()[0].File, cache);
    EXPECT_EQ(
        WarningMessage(m.Warnings()[0]).rfind("cache not written: Cannot write file \"" + cache, 0),
        0u)
        << WarningMessage(m.Warnings()[0]);
  }
  SetFileFaultHook(nullptr);
  EXPECT_EQ(test::ReadFile(cache), "previous cache");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.Path())) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(Cache, SamplesTheCacheCannotCodeLoadWithAWarningAndNoCache) {
  ModelText t = TinyModel();
  for (const char* line : {"p x 1.7E308 -1.7E308",             // the span overflows
                           "p x 1E9999 0",                     // an infinite sample
                           "p x 0 1.7976931348623157E308"}) {  // its code decodes beyond
    t.lines[7] = line;
    const std::string text = WriteModel(t);
    const test::AcceptedModel m(text);
    ASSERT_EQ(m.Warnings().size(), 1u) << line;
    EXPECT_EQ(WarningMessage(m.Warnings()[0]),
              "cache not written: a sample does not fit its 16-bit code (Floating point overflow)")
        << line;
    EXPECT_FALSE(FileExists(TModeloSintetizadorBORX::CacheFileName(text))) << line;
  }
}

}  // namespace
}  // namespace borx

namespace borx {
namespace {

TEST_F(Cache, ReadOnSeveralThreadsGivesTheModelOfOneThread) {
  // Several blocks of steps per series, decoded on the workers.
  const std::string text = dir_.File("anual.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b", "VEL_c"}, 5));
  { test::AcceptedModel written(text, 1); }
  test::MakeCacheNewer(text, TModeloSintetizadorBORX::CacheFileName(text));
  const test::AcceptedModel one(text, 1);
  const test::AcceptedModel four(text, 4);
  ASSERT_TRUE(one.LoadedFromCache() && four.LoadedFromCache());
  ASSERT_EQ(four.SeriesNames, one.SeriesNames);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 8760; ++j)
      for (int k = 1; k <= 5; ++k)
        ASSERT_EQ(four.Deformers[i][j]->Samples->Element(k),
                  one.Deformers[i][j]->Samples->Element(k))
            << i << ' ' << j << ' ' << k;
}

// Another process cuts the cache while it is read: at the first positioned
// read, the test's hook cuts the file at byte g_cutAt.
std::string g_cutFile;
std::uintmax_t g_cutAt = 0;
int CutAtTheFirstRead(const char* step) {
  if (std::strcmp(step, "read at") == 0 && !g_cutFile.empty()) {
    std::filesystem::resize_file(g_cutFile, g_cutAt);
    g_cutFile.clear();
  }
  return 0;
}

// The step records are read in blocks by the threads that decode them: a
// cut in a header field, in a series name, in a block of a later series or
// at a block's end makes the cache give way to the text, with the offset of
// the first record or field missing, on one thread as on four.
TEST_F(Cache, ACacheCutWhileItIsReadGivesWayToTheTextAtTheFirstMissingByte) {
  const std::string text = dir_.File("anual.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b", "VEL_c"}, 5));
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  { test::AcceptedModel written(text, 1); }
  const std::string good = test::ReadFile(cache);
  constexpr std::size_t kRecord = 16 + 2 * 5, kSteps = 8760;
  const std::size_t series0 = 24 + 4 + 5;  // after the header and the first name
  const std::size_t series1 = series0 + kSteps * kRecord + 4 + 5;
  const struct {
    const char* where;
    std::size_t cut;
    std::size_t offset;  // reported
  } cases[] = {
      {"in the series count", 10, 8},
      {"in the second name", series0 + kSteps * kRecord + 6, series0 + kSteps * kRecord + 4},
      {"in a record of the third block", series1 + 2 * 2048 * kRecord + 3 * kRecord + 7,
       series1 + 2 * 2048 * kRecord + 3 * kRecord},
      {"at the end of the first block", series1 + 2048 * kRecord, series1 + 2048 * kRecord},
  };
  for (int threads : {1, 4})
    for (const auto& c : cases) {
      test::WriteFile(cache, good);
      test::MakeCacheNewer(text, cache);
      g_cutFile = cache;
      g_cutAt = c.cut;
      SetFileFaultHook(CutAtTheFirstRead);
      const test::AcceptedModel m(text, threads);
      SetFileFaultHook(nullptr);
      EXPECT_TRUE(g_cutFile.empty()) << c.where;
      EXPECT_FALSE(m.LoadedFromCache()) << c.where;
      ASSERT_EQ(m.Warnings().size(), 1u) << c.where;
      EXPECT_NE(WarningMessage(m.Warnings()[0], Language::Spanish).find("faltan datos"),
                std::string::npos)
          << c.where << ": " << WarningMessage(m.Warnings()[0]);
      EXPECT_EQ(m.Warnings()[0].Offset(), static_cast<long long>(c.offset))
          << c.where << " on " << threads << " threads: " << WarningMessage(m.Warnings()[0]);
      EXPECT_EQ(m.SeriesCount, 3) << c.where;  // read from the text
    }
}

// Another process writes over the cache while it is read, in place and
// without truncating it (dd conv=notrunc, rsync --inplace): at the given
// positioned read, the test's hook writes g_over over g_overFile in 1 MiB
// pieces.
std::string g_overFile, g_over;
std::atomic<int> g_readsBefore{0};
int WriteOverAtARead(const char* step) {
  if (std::strcmp(step, "read at") == 0 && g_readsBefore.fetch_sub(1) == 0) {
    const int fd = ::open(g_overFile.c_str(), O_WRONLY | O_CLOEXEC);
    for (std::size_t at = 0; fd >= 0 && at < g_over.size(); at += 1 << 20) {
      const std::size_t n = std::min<std::size_t>(1 << 20, g_over.size() - at);
      if (::pwrite(fd, g_over.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
        break;
    }
    if (fd >= 0) ::close(fd);
  }
  return 0;
}

// The cache of a model of the same layout, written over it at the first
// read (the header), at the read of the first block of steps, or at a
// later one: whatever was read of each, the cache changed while it was
// read, and the text is read instead (#47).
TEST_F(Cache, ACacheWrittenOverWhileItIsReadGivesWayToTheText) {
  const std::string text = dir_.File("anual.txt");
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  const std::string otherText = dir_.File("otro.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b", "VEL_c"}, 5));
  test::WriteFile(otherText, test::YearModelText({"KTM_x", "TMP_y", "VEL_z"}, 5, 1.0 / 32));
  { test::AcceptedModel written(text, 1); }
  { test::AcceptedModel written(otherText, 1); }
  const std::string good = test::ReadFile(cache);
  g_over = test::ReadFile(TModeloSintetizadorBORX::CacheFileName(otherText));
  ASSERT_EQ(g_over.size(), good.size());
  for (int threads : {1, 4})
    for (int readsBefore : {0, 1, 6}) {
      test::WriteFile(cache, good);
      test::MakeCacheNewer(text, cache);
      g_overFile = cache;
      g_readsBefore = readsBefore;
      SetFileFaultHook(WriteOverAtARead);
      const test::AcceptedModel m(text, threads);
      SetFileFaultHook(nullptr);
      EXPECT_LT(g_readsBefore, 0) << readsBefore;  // written over
      EXPECT_FALSE(m.LoadedFromCache()) << readsBefore << " on " << threads;
      ASSERT_EQ(m.Warnings().size(), 1u) << readsBefore;
      EXPECT_EQ(WarningText(m.Warnings()[0]),
                cache + ": cache not used: it changed while it was read");
      EXPECT_EQ(m.Warnings()[0].Offset(), -1);
      EXPECT_EQ(m.SeriesNames[2], "VEL_c");  // read from the text
      EXPECT_EQ(m.Deformers[2][100]->Samples->Element(5), (5 + 100 % 24) / 64.0);
    }
  // The same cache read alone is refused with the change.
  test::WriteFile(cache, good);
  g_readsBefore = 1;
  SetFileFaultHook(WriteOverAtARead);
  try {
    const TModeloSintetizadorBORX alone(text, CacheAlone{1});
    ADD_FAILURE() << "a cache written over while it was read loaded";
  } catch (const CacheError& e) {
    EXPECT_EQ(e.Fault().What, CacheFault::Kind::Changed);
    EXPECT_EQ(e.FileName(), cache);
    EXPECT_EQ(Describe(e).Message, "it changed while it was read");
    EXPECT_EQ(Describe(e, Language::Spanish).Message, "cambió mientras se leía");
  }
  SetFileFaultHook(nullptr);
}

// The cache's codes are made on several threads: the same bytes as on one,
// and of two steps that cannot be coded, the earlier one is the failure.
TEST_F(Cache, WrittenOnSeveralThreadsItIsTheCacheOfOneThread) {
  const std::string text = dir_.File("anual.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b"}, 5));
  test::AcceptedModel m(text, LoadOptions{CachePolicy::TextOnly, 1, {}});
  const std::string one = dir_.File("uno.bin"), four = dir_.File("cuatro.bin");
  m.WriteBinaryCache(one, 1);
  m.WriteBinaryCache(four, 4);
  EXPECT_EQ(test::ReadFile(four), test::ReadFile(one));
  // Step 5000 out of order (a range error), step 7000 beyond the double
  // range (an overflow), in different blocks of steps.
  double* unordered = m.Deformers[1].Row(4999);
  unordered[3] = unordered[5] + 1e6;
  m.Deformers[1].Row(6999)[5] = 1.7e308;
  m.Deformers[1].Row(6999)[1] = -1.7e308;
  for (int threads : {1, 4}) EXPECT_THROW(m.WriteBinaryCache(four, threads), RangeError) << threads;
  EXPECT_EQ(test::ReadFile(four), test::ReadFile(one));  // left as it was
}

}  // namespace
}  // namespace borx
