// Malformed model and cache files, one row per class: a text is refused
// with its documented message, or a clear error naming the file and the
// line; a cache gives way to its text, with a warning naming the byte
// offset. Never a crash, a partial model or a cache written from a bad text. Classes already
// covered row by row in tests/model (a bad count, zero or negative series and steps, huge step,
// sample and NCOLSA counts, a short deformer line, the zero second reducer row, a cache cut at
// every byte of the small model, lying header counts) are not repeated.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>

#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/model/accepted.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"
#include "texts/warnings.hpp"

namespace borx {
namespace {

using test::ModelText;
using test::SmallModel;

// How a load ended: the message (UTF-8), the location, and the kind; for a
// load that fell back from its cache to the text, the cache's error as its
// warning gives it.
struct Outcome {
  bool loaded = false;
  bool fromCache = false;
  bool inOut = false;
  std::string message;
  std::string file;
  int line = 0;
  long long offset = -1;
};

Outcome Load(const std::string& path) {
  Outcome o;
  try {
    const test::AcceptedModel m(path, 1);
    o.loaded = true;
    o.fromCache = m.LoadedFromCache();
    if (!m.Warnings().empty()) {
      const LoadWarning& w = m.Warnings()[0];
      const std::string prefix = "no se usó la caché: ";
      o.message = WarningMessage(w, Language::Spanish);
      if (o.message.rfind(prefix, 0) == 0) o.message.erase(0, prefix.size());
      o.file = w.File;
      o.offset = w.Offset();
    }
  } catch (const Error& e) {
    o.inOut = dynamic_cast<const InOutError*>(&e) != nullptr;
    o.message = Cp1252ToUtf8(test::Spanish(e));
    o.file = e.FileName();
    o.line = e.Line();
  }
  return o;
}

class Malformed : public ::testing::Test {
 protected:
  std::string WriteText(const std::string& bytes) {
    std::filesystem::remove(cache_);
    test::WriteFile(text_, bytes);
    return text_;
  }
  // Loads bytes as the cache beside a text that is older (a model: a cache
  // it refuses gives way to the text).
  Outcome LoadCache(const std::string& bytes) {
    test::WriteFile(cache_, bytes);
    test::MakeCacheNewer(text_, cache_);
    return Load(text_);
  }
  // The cache the small model writes.
  std::string SmallCache(const ModelText& t = SmallModel()) {
    WriteText(t.Text());
    EXPECT_TRUE(Load(text_).loaded);
    return test::ReadFile(cache_);
  }

  test::TempDir dir_;
  const std::string text_ = dir_.File("modelo.txt");
  const std::string cache_ = dir_.File("modelo.bin");
};

// A text that must be refused: exact message (UTF-8) and line.
struct TextRow {
  const char* name;
  std::function<std::string()> text;
  std::string message;
  int line;
};

// SmallModel with line `find` replaced.
std::function<std::string()> Replace(const char* find, std::string with) {
  return [find, with] {
    ModelText t = SmallModel();
    const int at = t.LineOf(find);
    if (at == 0) throw std::logic_error(find);
    t.lines[static_cast<std::size_t>(at - 1)] = with;
    return t.Text();
  };
}

// A model whose filter has no columns of A (one row without columns) and a
// Raux of `rows` rows, which then hold no values either.
std::string RowsWithoutColumns(int rows) {
  std::string s =
      "libre\nNSeries 1\nNPasos 1\nNMuestras 1\nNOtro 0\nn KTM_a\nign\np x 1\n"
      "ign\nign\nNCOLSB 1\nign\nNCOLSA 0\nign\nign\nf 1 x | 1\nign\n"
      "NVarEstado 0\n<+Raux>\nnVE " +
      std::to_string(rows) + "\n";
  for (int k = 0; k < rows; ++k) s += "r\n";
  return s;
}

TEST_F(Malformed, TextClassesGiveTheirMessageAndLine) {
  const std::string conv = "Error: no se puede evaluar \"";
  const TextRow rows[] = {
      {"empty file", [] { return std::string(); }, "\"\" no es un entero válido", 2},
      {"only line ends", [] { return std::string("\n\n\n"); }, "\"\" no es un entero válido", 2},
      {"negative series count", Replace("NSeries 2", "NSeries -1"),
       "El número de series debe ser al menos 1 y es -1", 3},
      {"negative sample count", Replace("NMuestras 4", "NMuestras -4"),
       "El número de muestras debe ser al menos 1 y es -4", 5},
      {"huge series count", Replace("NSeries 2", "NSeries 2147483647"),
       "El archivo termina antes de lo que anuncia el encabezado (10737418235 líneas más)", 4},
      {"count beyond 32 bits", Replace("NPasos 3", "NPasos 4294967296"),
       "\"4294967296\" no es un entero válido", 4},
      {"filter column counts whose sum passes 32 bits", Replace("NCOLSB 2", "NCOLSB 2147483647"),
       "El archivo no puede contener los 4294967310 valores de las matrices del filtro", 25},
      {"non-numeric sample count", Replace("NMuestras 4", "NMuestras cuatro"),
       "\"cuatro\" no es un entero válido", 5},
      {"non-numeric filter count", Replace("NFiltros 1", "NFiltros 1.0"),
       "\"1.0\" no es un entero válido", 19},
      {"control bytes as a count", Replace("NSeries 2", std::string("NSeries \x01\x7f", 10)),
       "\"\x01\x7f\" no es un entero válido", 3},
      {"bad expression in a filter matrix",
       Replace("f 2 x 5 6 7 8 | -1 1/3", "f 2 x 5 6 (7 8 | -1 1/3"), conv + "(7\" a un número real",
       27},
      {"bad expression in the reducer", Replace("v 2 racha 0 0.5 0 0", "v 2 racha 0 0.5 0 LN(0)"),
       conv + "LN(0)\" a un número real", 32},
      {"division by zero in the discretisation", Replace("d -1 1", "d -1 1/0"),
       conv + "1/0\" a un número real", 33},
      {"bad expression in Raux", Replace("1 2 3 4", "1 2 3 4+"), conv + "4+\" a un número real",
       36},
      {"reducer with a zero first row", Replace("v 3 nivel 1 0 0 2", "v 3 nivel 0 0 0 0"),
       "Error de modelo BORX, la fila: 1 del redutor de estado tiene norma nula.", 33},
      {"reducer row below the machine epsilon",
       Replace("v 3 nivel 1 0 0 2", "v 3 nivel 1E-9 0 0 0"),
       "Error de modelo BORX, la fila: 1 del redutor de estado tiene norma nula.", 33},
      {"infinite reducer element", Replace("v 3 nivel 1 0 0 2", "v 3 nivel 1E9999 0 0 2"),
       "Operación en coma flotante no válida", 33},
      {"reducer row whose squared norm passes the double range",
       Replace("v 3 nivel 1 0 0 2", "v 3 nivel 1E200 0 0 2"), "Desbordamiento en coma flotante",
       33},
      {"too many matrix rows without columns", [] { return RowsWithoutColumns(70000); },
       "El modelo tiene 70001 filas de matrices sin columnas (el límite es 65536)", 20},
  };
  for (const TextRow& r : rows) {
    const Outcome o = Load(WriteText(r.text()));
    EXPECT_FALSE(o.loaded) << r.name;
    EXPECT_EQ(o.message, r.message) << r.name;
    EXPECT_EQ(o.file, text_) << r.name;
    EXPECT_EQ(o.line, r.line) << r.name;
    EXPECT_FALSE(FileExists(cache_)) << r.name;
    EXPECT_EQ(FormatSwitchDepth(), 0) << r.name;
  }
  // The limit itself is allowed: Raux's rows and the one row of A.
  EXPECT_TRUE(Load(WriteText(RowsWithoutColumns(65535))).loaded);
}

// One series whose filter has `columns` columns of A and no state variable:
// the reducer's inverse then has `columns` rows without columns.
std::string InverseOfColumns(int columns) {
  std::string s =
      "libre\nNSeries 1\nNPasos 1\nNMuestras 1\nNOtro 0\nn KTM_a\nign\np x 1\n"
      "ign\nign\nNCOLSB 1\nign\nNCOLSA " +
      std::to_string(columns) + "\nign\nign\nf 1 x";
  for (int k = 0; k < columns; ++k) s += " 0";
  return s + " | 1\nign\nNVarEstado 0\n<+Raux>\nnVE 0\n";
}

TEST_F(Malformed, TheReducersInverseCountsAgainstTheRowLimitFromTheTextAndFromTheCache) {
  // At the limit the model loads and writes its cache.
  WriteText(InverseOfColumns(65536));
  ASSERT_TRUE(Load(text_).loaded);
  const std::string atLimit = test::ReadFile(cache_);
  ASSERT_TRUE(LoadCache(atLimit).fromCache);

  const Outcome text = Load(WriteText(InverseOfColumns(65537)));
  EXPECT_FALSE(text.loaded);
  EXPECT_EQ(text.message,
            "El modelo tiene 65537 filas de matrices sin columnas (el límite es 65536)");
  EXPECT_EQ(text.line, 18);

  // The same model's cache: one more column of A (NCOLSA, then the row of A,
  // the row of B and the two counts at the end).
  WriteText(InverseOfColumns(65536));
  std::string bytes = atLimit;
  const std::size_t ncolsA = bytes.size() - (65536 * 8 + 8 + 4 + 4) - 4;
  const int columns = 65537;
  std::memcpy(bytes.data() + ncolsA, &columns, 4);
  bytes.insert(ncolsA + 4, 8, '\0');
  const Outcome cache = LoadCache(bytes);
  EXPECT_TRUE(cache.loaded && !cache.fromCache);
  EXPECT_EQ(cache.message, "Caché de modelo dañada o incompleta, byte " +
                               std::to_string(bytes.size() - 4) +
                               ": filas sin columnas: 65537 (el límite es 65536)");
}

TEST_F(Malformed, ATextWhoseCacheCouldNotBeReadBackLoadsWithoutACache) {
  // Samples 0 and the largest double: the largest code decodes just beyond
  // the double range. Found by the round-trip fuzz target.
  ModelText t = SmallModel();
  t.lines[static_cast<std::size_t>(t.LineOf("p3 x 4 3 2 1") - 1)] =
      "p3 x 0 0 0 1.7976931348623157E308";
  const Outcome o = Load(WriteText(t.Text()));
  EXPECT_TRUE(o.loaded);
  EXPECT_EQ(o.file, cache_);
  EXPECT_EQ(o.message,
            "no se escribió la caché: una muestra no cabe en su código de 16 bits (Desbordamiento "
            "en coma flotante)");
  EXPECT_FALSE(FileExists(cache_));
}

TEST_F(Malformed, TextCutAfterAnyLineFailsAtTheCutOrAtTheCountItBreaks) {
  // A model may end after its filter block (27 or 28 lines), at the line of
  // the state-variable count (29), after the reducer (33) and in full (36).
  // Any other cut is either an empty field read past the end, with a line
  // after the cut, or a count that the rest of the file cannot hold, with
  // the line where the count is checked.
  const ModelText full = SmallModel();
  const std::set<std::size_t> complete = {27, 28, 29, 33, full.lines.size()};
  const std::set<std::string> pastTheEnd = {
      "\"\" no es un entero válido", "Error: no se puede evaluar \"\" a un número real",
      "El archivo termina donde se esperaba el nombre de la serie 1",
      "El archivo termina donde se esperaba el nombre de la serie 2",
      "NextParam( nVE ) Leí:  y s:"};
  for (std::size_t keep = 0; keep <= full.lines.size(); ++keep) {
    ModelText t = full;
    t.lines.resize(keep);
    const Outcome o = Load(WriteText(t.Text()));
    EXPECT_EQ(o.loaded, complete.count(keep) == 1)
        << "cut after line " << keep << ": " << o.message;
    if (o.loaded) continue;
    EXPECT_EQ(o.file, text_);
    EXPECT_FALSE(FileExists(cache_));
    if (pastTheEnd.count(o.message) == 1) {
      EXPECT_GT(o.line, static_cast<int>(keep)) << "cut after line " << keep << ": " << o.message;
    } else {
      EXPECT_TRUE(o.message.rfind("El archivo termina antes de lo que anuncia", 0) == 0 ||
                  o.message.rfind("El archivo no puede contener los", 0) == 0)
          << "cut after line " << keep << ": " << o.message;
      EXPECT_GE(o.line, 1) << "cut after line " << keep;
      // A filter block reads its header lines, possibly past the end, first.
      EXPECT_LE(o.line, static_cast<int>(keep) + 4)
          << "cut after line " << keep << ": " << o.message;
    }
  }
}

// The byte offset an error message names, or -1.
long long OffsetIn(const std::string& message) {
  const std::string prefix = "Caché de modelo dañada o incompleta, byte ";
  if (message.rfind(prefix, 0) != 0) return -1;
  return std::stoll(message.substr(prefix.size()));
}

// A lying count is found where the data it announces runs out: the offset
// named is at or after the count.
TEST_F(Malformed, CachesWithCountsLargerThanTheFileNameTheOffset) {
  // Offsets of the counts after the header in the small model's cache: the
  // header (24 bytes), two series of a 5-byte name and 3 records of 24 bytes,
  // one filter of 2 rows x 6 values, two state variables (names of 5 bytes,
  // 4 reducer columns, 3 and 2 points) and one Raux row.
  const std::string good = SmallCache();
  ASSERT_EQ(good.size(), 464u);
  const struct {
    const char* name;
    std::size_t at;
  } counts[] = {
      {"first series name length", 24},
      {"second series name length", 105},
      {"filter count", 186},
      {"NCOLSB", 190},
      {"NCOLSA", 194},
      {"state variable count", 294},
      {"first discretisation count", 298},
      {"second discretisation count", 302},
      {"state variable name length", 306},
      {"Raux rows", 428},
  };
  for (const auto& c : counts)
    for (const int value : {0x7fffffff, 1 << 20}) {
      std::string bad = good;
      std::memcpy(bad.data() + c.at, &value, 4);
      const Outcome o = LoadCache(bad);
      EXPECT_TRUE(o.loaded && !o.fromCache) << c.name;
      EXPECT_EQ(o.file, cache_) << c.name;
      const long long offset = OffsetIn(o.message);
      EXPECT_EQ(o.offset, offset) << c.name;
      EXPECT_GE(offset, static_cast<long long>(c.at)) << c.name << ": " << o.message;
      EXPECT_LE(offset, static_cast<long long>(bad.size())) << c.name << ": " << o.message;
    }
}

TEST_F(Malformed, ACacheWithANaNInAMatrixNamesItsOffset) {
  // No text reads as a NaN; in a cache it is damage. Offsets as above.
  const std::string good = SmallCache();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::size_t at;
    const char* what;
  } cases[] = {{"A", 198 + 8, "fila de A"},
               {"B", 198 + 32 + 8, "fila de B"},
               {"reducer", 306 + 4 + 5, "fila del reductor"},
               {"discretisation", 306 + 4 + 5 + 32 + 16, "valores de discretización"},
               {"Raux", 432 + 24, "fila de Raux"}};
  for (const auto& c : cases) {
    std::string bad = good;
    std::memcpy(bad.data() + c.at, &nan, 8);
    const Outcome o = LoadCache(bad);
    EXPECT_TRUE(o.loaded && !o.fromCache) << c.name;
    EXPECT_EQ(o.offset, static_cast<long long>(c.at)) << c.name;
    EXPECT_EQ(o.message, "Caché de modelo dañada o incompleta, byte " + std::to_string(c.at) +
                             ": " + c.what + ": NaN")
        << c.name;
  }
}

TEST_F(Malformed, CachesOfEveryLayoutCutAtAnyByteNameTheOffset) {
  // The small model's own cache is cut at every byte in tests/model; here
  // the other paths of the reader: several filters, rows without columns,
  // and the older layout without marker, version and filter count.
  ModelText filters = SmallModel();
  filters.lines[static_cast<std::size_t>(filters.LineOf("NFiltros 1") - 1)] = "NFiltros 2";
  const int end = filters.LineOf("fin de bloque");
  const std::vector<std::string> block = {
      "b2", "NCOLSB 1", "i", "NCOLSA 4", "i", "i", "f 1 x 1 0 0 0 | 9", "f 2 x 0 1 0 0 | 8", "fin"};
  filters.lines.insert(filters.lines.begin() + end, block.begin(), block.end());
  const std::string several = SmallCache(filters);
  WriteText(RowsWithoutColumns(3));
  ASSERT_TRUE(Load(text_).loaded);
  const std::string empty = test::ReadFile(cache_);
  // Older layout: drop the marker and version, and the filter count after
  // the two series (at 186 in the marked layout).
  const std::string small = SmallCache();
  const std::string older = small.substr(8, 186 - 8) + small.substr(190);
  ASSERT_TRUE(LoadCache(older).fromCache);

  for (const std::string* bytes : {&several, &empty, &older}) {
    ASSERT_TRUE(LoadCache(*bytes).fromCache);
    for (std::size_t cut = 0; cut < bytes->size(); ++cut) {
      const Outcome o = LoadCache(bytes->substr(0, cut));
      // The older layout may end after the state variables (no Raux).
      if (bytes == &older && cut == older.size() - 36) {
        EXPECT_TRUE(o.fromCache);
        continue;
      }
      EXPECT_TRUE(o.loaded && !o.fromCache) << "cut at " << cut;
      EXPECT_EQ(o.file, cache_) << "cut at " << cut;
      const long long offset = OffsetIn(o.message);
      EXPECT_GE(offset, 0) << "cut at " << cut << ": " << o.message;
      EXPECT_LE(offset, static_cast<long long>(cut)) << "cut at " << cut;
      EXPECT_EQ(o.offset, offset) << "cut at " << cut;
    }
  }
  // Rows without columns beyond the limit, claimed by the last count.
  std::string many = empty;
  const int rows = 70000;
  std::memcpy(many.data() + many.size() - 4, &rows, 4);
  const Outcome o = LoadCache(many);
  EXPECT_TRUE(o.loaded && !o.fromCache);
  EXPECT_EQ(o.message, "Caché de modelo dañada o incompleta, byte " + std::to_string(many.size()) +
                           ": filas sin columnas: 70001 (el límite es 65536)");
}

}  // namespace
}  // namespace borx
