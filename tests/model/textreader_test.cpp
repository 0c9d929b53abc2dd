#include <cerrno>
#include <cmath>
#include <filesystem>

#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"
#include "texts/messages.hpp"

namespace borx {
namespace {

using test::ModelText;
using test::SmallModel;

// Vectors count from 1: the storage has a slot 0 that holds no sample, so the copy starts at
// Data() + 1 and takes N values. The series and step arguments count from 0.
std::vector<double> SamplesOf(const TModeloSintetizadorBORX& m, int series, int step) {
  const TVectR& v = *m.Deformers[series][step]->Samples;
  return std::vector<double>(v.Data() + 1, v.Data() + 1 + v.N);
}

class TextReader : public ::testing::Test {
 protected:
  // Overwrites the file of the same name, so a loop that calls it again loads its new text from
  // the same path.
  std::string Write(const ModelText& text, const char* name = "modelo.txt") {
    const std::string p = dir_.File(name);
    test::WriteFile(p, text.Text());
    return p;
  }
  test::TempDir dir_;
  // Taken while the fixture is built, before the test body can load anything or change the
  // settings; it is the value later compared or put back.
  FormatSettings startUp_ = CurrentFormat();
};

TEST_F(TextReader, ReadsEverySection) {
  TModeloSintetizadorBORX m(Write(SmallModel()));
  EXPECT_FALSE(m.LoadedFromCache());
  EXPECT_EQ(m.FormatVersion, 1);
  EXPECT_EQ(m.SeriesCount, 2);
  EXPECT_EQ(m.StepCount, 3);
  EXPECT_EQ(m.FourthCount, 7);
  ASSERT_EQ(m.SeriesNames.Length(), 2);
  EXPECT_EQ(m.SeriesNames[0], "KTM_1");
  EXPECT_EQ(m.SeriesNames[1], "TMP_x");

  // Deformers: sorted, expressions evaluated, extra values ignored.
  using V = std::vector<double>;
  // The samples come out ascending whatever their order in the line: "p3 x 4 3 2 1" gives 1 2 3 4,
  // and "p2 x 2^3 -1 0 SQRT(4)" gives -1 0 2 8. In "p2 x 1/2 .25 0.75 1 99" the 99 follows the
  // four announced samples and is dropped.
  EXPECT_EQ(SamplesOf(m, 0, 0), (V{0.1, 0.2, 0.3, 0.5}));
  EXPECT_EQ(SamplesOf(m, 0, 1), (V{0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(SamplesOf(m, 0, 2), (V{1, 2, 3, 4}));
  EXPECT_EQ(SamplesOf(m, 1, 0), (V{10, 20, 30, 40}));
  EXPECT_EQ(SamplesOf(m, 1, 1), (V{-1, 0, 2, 8}));
  EXPECT_EQ(SamplesOf(m, 1, 2), (V{7, 7, 7, 7}));

  // One filter: MatrixA and MatrixB, FilterOrder = NCOLSA div series.
  ASSERT_TRUE(m.MatrixA && m.MatrixB);
  // With a single filter the matrices are in MatrixA and MatrixB and the arrays stay empty; with
  // several it is the other way round, as SeveralFiltersAndBlocksWithoutNcolsa checks.
  EXPECT_EQ(m.MatricesA.Length(), 0);
  EXPECT_EQ(m.MatrixA->NRows, 2);
  EXPECT_EQ(m.MatrixA->NCols, 4);
  EXPECT_EQ(m.MatrixB->NCols, 2);
  EXPECT_EQ(m.MatrixA->Element(2, 4), 8);
  EXPECT_EQ(m.MatrixB->Element(1, 2), 0.25);
  EXPECT_EQ(m.MatrixB->Element(2, 2), 1.0 / 3);
  // 4 columns of A over 2 series gives 2.
  EXPECT_EQ(m.FilterOrder, 2);

  // State reducer, discretisation and its inverse: (j, i) = R(i, j) / |row i|^2.
  EXPECT_EQ(m.StateVarCount, 2);
  EXPECT_EQ(m.StateVarNames[0], "nivel");
  EXPECT_EQ(m.StateVarNames[1], "racha");
  EXPECT_EQ(m.DiscretisationCounts[0], 3);
  EXPECT_EQ(m.DiscretisationCounts[1], 2);
  EXPECT_EQ(m.DiscretisationValues[0], (TDAofNReal{0.1, 0.5, 0.9}));
  EXPECT_EQ(m.DiscretisationValues[1], (TDAofNReal{-1, 1}));
  ASSERT_TRUE(m.StateReducer && m.ReducerInverse);
  EXPECT_EQ(m.StateReducer->Element(1, 4), 2);
  EXPECT_EQ(m.ReducerInverse->NRows, 4);
  EXPECT_EQ(m.ReducerInverse->NCols, 2);
  // Row 1 of the reducer is 1 0 0 2, whose squared norm is 5, so its fourth value becomes 2/5. Row
  // 2 is 0 0.5 0 0 with squared norm 0.25, which turns 0.5 into 2. A row of zeros has no such
  // inverse and is refused as an error.
  EXPECT_EQ(m.ReducerInverse->Element(4, 1), 2.0 / 5);
  EXPECT_EQ(m.ReducerInverse->Element(2, 2), 0.5 / 0.25);

  ASSERT_TRUE(m.Raux);
  EXPECT_EQ(m.RauxRowCount, 1);
  EXPECT_EQ(m.Raux->NCols, 4);
  EXPECT_EQ(m.Raux->Element(1, 3), 3);

  // Depth 0 means that each switch to the file's number format was matched by a switch back; the
  // next check looks at the settings themselves.
  EXPECT_EQ(FormatSwitchDepth(), 0);
  EXPECT_EQ(CurrentFormat(), startUp_);
}

TEST_F(TextReader, WithoutVersionLineTheFirstLineIsFree) {
  ModelText t = SmallModel();
  t.lines.erase(t.lines.begin());                               // version line
  // LineOf runs after the first erase, so its number already fits the shifted lines.
  t.lines.erase(t.lines.begin() + t.LineOf("NFiltros 1") - 1);  // no filter count
  TModeloSintetizadorBORX m(Write(t));
  EXPECT_EQ(m.FormatVersion, 0);
  EXPECT_EQ(m.SeriesCount, 2);
  EXPECT_TRUE(m.MatrixA);
}

TEST_F(TextReader, SeveralFiltersAndBlocksWithoutNcolsa) {
  ModelText t = SmallModel();
  const int at = t.LineOf("NFiltros 1");
  t.lines[at - 1] = "NFiltros 3";
  // Block 2 without NCOLSA (A is square), block 3 with 7 columns.
  const std::vector<std::string> more = {"bloque 2",
                                         "NCOLSB 1",
                                         "ign",
                                         "sin etiqueta",
                                         "ign",
                                         "f 1 x 1 0 | 9",
                                         "f 2 x 0 1 | 8",
                                         "fin",
                                         "bloque 3",
                                         "NCOLSB 1",
                                         "ign",
                                         "NCOLSA 7",
                                         "ign",
                                         "ign",
                                         "f 1 x 1 2 3 4 5 6 7 | 1",
                                         "f 2 x 7 6 5 4 3 2 1 | 2",
                                         "fin"};
  // LineOf counts from 1 and iterators from 0, so begin() + end is the place just after the
  // closing line of the first block.
  const int end = t.LineOf("fin de bloque");
  t.lines.insert(t.lines.begin() + end, more.begin(), more.end());
  // The reducer and Raux take the last block's 7 columns.
  t.lines[t.LineOf("v 3 nivel 1 0 0 2") - 1] = "v 3 nivel 1 0 0 2 0 0 0";
  // These rows must be as wide as A in the last block, here 7 values instead of 4; the lines are
  // found by their text because the insertion moved them.
  t.lines[t.LineOf("v 2 racha 0 0.5 0 0") - 1] = "v 2 racha 0 0.5 0 0 0 0 0";
  t.lines.back() = "1 2 3 4 5 6 7";
  TModeloSintetizadorBORX m(Write(t));
  EXPECT_FALSE(m.MatrixA);
  EXPECT_FALSE(m.MatrixB);
  ASSERT_EQ(m.MatricesA.Length(), 3);
  // Without NCOLSA, A gets as many columns as there are series, here 2; the line "sin etiqueta"
  // stands where the NCOLSA line would be.
  EXPECT_EQ(m.MatricesA[1]->NCols, 2);
  EXPECT_EQ(m.MatricesB[1]->Element(2, 1), 8);
  EXPECT_EQ(m.MatricesA[2]->NCols, 7);
  EXPECT_EQ(m.FilterOrder, 3);  // 7 div 2
  EXPECT_EQ(m.StateReducer->NCols, 7);
  EXPECT_EQ(m.Raux->Element(1, 7), 7);
}

// The state reducer and the auxiliary section may both be absent without an error. The auxiliary
// tag must match in letter case and have no further text, though blanks around it are accepted; a
// near miss counts as no section.
TEST_F(TextReader, OptionalSectionsAndTheirLookAlikes) {
  struct Case {
    const char* name;
    int keepLines;         // lines kept from the start (0: all)
    const char* rauxLine;  // replaces "<+Raux>" (nullptr: unchanged)
    bool reducer, raux;
  };
  const Case cases[] = {
      {"ends after the filter section", 28, nullptr, false, false},
      {"ends after the filter section and blank lines", 28, nullptr, false, false},
      {"no auxiliary section", 33, nullptr, true, false},
      {"tag in other letter case", 0, "<+RAUX>", true, false},
      {"tag with more text", 0, "<+Raux> x", true, false},
      {"tag with blanks around it", 0, "  <+Raux>  ", true, true},
  };
  for (const Case& c : cases) {
    ModelText t = SmallModel();
    if (c.keepLines > 0) t.lines.resize(static_cast<std::size_t>(c.keepLines));
    // The case name decides this: a name containing "blank" gets three lines of spaces at the end.
    // That holds for the second case and also for "tag with blanks around it", where they follow
    // the auxiliary row and must not change its row count. Renaming a case can therefore change
    // what it tests.
    if (std::string(c.name).find("blank") != std::string::npos)
      t.lines.insert(t.lines.end(), 3, "  ");
    if (c.rauxLine) t.lines[t.LineOf("<+Raux>") - 1] = c.rauxLine;
    TModeloSintetizadorBORX m(Write(t));
    EXPECT_EQ(m.StateReducer != nullptr, c.reducer) << c.name;
    EXPECT_EQ(m.StateVarCount, c.reducer ? 2 : 0) << c.name;
    EXPECT_EQ(m.Raux != nullptr, c.raux) << c.name;
    EXPECT_EQ(m.RauxRowCount, c.raux ? 1 : 0) << c.name;
  }
}

// Each section at its tightest valid form, at the end of the file: tokens of
// one character, single separators, blank ignored lines and no line end
// after the last line. The readers' size bounds must let every one pass
// (#29: Raux rows were counted with a label they do not have).
TEST_F(TextReader, EachSectionAtItsTightestFormLoads) {
  // Header and deformer lines of n series of one step with one sample, the
  // line after them, and a filter block up to its rows (ncols: from its
  // NCOLSB line to the line before the one ignored).
  const auto head = [](int n, const std::string& ncols) {
    std::string t = "x\nn " + std::to_string(n) + "\nt 1\ns 1\nf 0\n";
    for (int i = 0; i < n; ++i)
      t += "a " + std::string(1, static_cast<char>('K' + i)) + "\n\na b 1\n";
    return t + "\n\n" + ncols + "\n\n";
  };
  const struct {
    const char* name;
    std::string text;
    int ncolsA, ncolsB, vars, rauxRows;
  } cases[] = {
      {"filter rows", head(2, "b 1\n\nx") + "a b c 1 0 d 1\na b c 0 1 d 1", 2, 1, 0, 0},
      {"filter rows without B", head(2, "b 0\n\nx") + "a b c 1 0\na b c 0 1", 2, 0, 0, 0},
      {"empty filter rows", head(2, "b 0\n\nNCOLSA 0\nx") + "\n", 0, 0, 0, 0},
      {"state reducer",
       head(2, "b 0\n\nx") + "a b c 1 0\na b c 0 1\n\nn 2\nv 2 x 1 0\nd 0 1\nv 2 y 0 1\nd 0 1", 2,
       0, 2, 0},
      {"Raux rows as in the example model",
       head(3, "b 0\n\nNCOLSA 6\nx") +
           "a b c 1 0 0 0 0 0\na b c 0 1 0 0 0 0\na b c 0 0 1 0 0 0\n\nn 2\nv 2 x 1 1 1 0 0 0\n"
           "d 0 1\nv 2 y 0 0 0 1 1 1\nd 0 1\n<+Raux>\nnVE 2\n1 1 1 0 0 0\n0 0 0 1 1 1",
       6, 0, 2, 2},
  };
  for (const auto& c : cases) {
    const std::string file = dir_.File("tight.txt");
    test::WriteFile(file, c.text);
    try {
      TModeloSintetizadorBORX m(file, LoadOptions{CachePolicy::TextOnly, 1, {}});
      EXPECT_EQ(m.FilterA(0).NCols, c.ncolsA) << c.name;
      EXPECT_EQ(m.FilterB(0).NCols, c.ncolsB) << c.name;
      EXPECT_EQ(m.StateVarCount, c.vars) << c.name;
      EXPECT_EQ(m.RauxRowCount, c.rauxRows) << c.name;
      if (c.rauxRows > 0) {
        EXPECT_EQ(m.Raux->Element(2, 6), 1) << c.name;
      }
    } catch (const Error& e) {
      ADD_FAILURE() << c.name << ": " << e.what() << " (line " << e.Line() << ")";
    }
  }
}

// Only the place before a name is lenient: a blank line in place of a deformer line or a header
// count is an error, as MalformedFilesNameTheirErrorAndLine shows.
TEST_F(TextReader, BlankLinesBeforeANameLineAreSkipped) {
  ModelText t = SmallModel();
  t.lines.insert(t.lines.begin() + t.LineOf("serie; TMP_x") - 1, 2, "");
  TModeloSintetizadorBORX m(Write(t));
  EXPECT_EQ(m.SeriesNames[1], "TMP_x");
}

struct BadCase {
  const char* name;
  const char* find;     // line to change (nullptr: none)
  const char* replace;  // its new text (nullptr: delete the line)
  int truncateAt;       // keep only this many lines (0: all)
  std::string message;  // UTF-8
  int line;             // expected line; -1: the changed line
};

TEST_F(TextReader, MalformedFilesNameTheirErrorAndLine) {
  const std::string file = dir_.File("modelo.txt");
  const BadCase cases[] = {
      {"bad series count", "NSeries 2", "NSeries dos", 0, "\"dos\" no es un entero válido", -1},
      {"no series", "NSeries 2", "NSeries 0", 0, "El número de series debe ser al menos 1 y es 0",
       -1},
      {"no steps", "NPasos 3", "NPasos -3", 0, "El número de pasos debe ser al menos 1 y es -3",
       -1},
      {"no samples", "NMuestras 4", "NMuestras 0", 0,
       "El número de muestras debe ser al menos 1 y es 0", -1},
      {"short deformer line", "p3 x 4 3 2 1", "p3 x 4 3 2", 0,
       "Error: no se puede evaluar \"\" a un número real", -1},
      {"bad expression", "p2 x 2^3 -1 0 SQRT(4)", "p2 x 2^3 -1 0 SQRT(-4)", 0,
       "Error: no se puede evaluar \"SQRT(-4)\" a un número real", -1},
      {"blank deformer line", "p2 x 1/2 .25 0.75 1 99", "", 0,
       "Error: no se puede evaluar \"\" a un número real", -1},
      {"blank line in the header", "NOtro 7", "", 0, "\"\" no es un entero válido", -1},
      {"no filters", "NFiltros 1", "NFiltros 0", 0,
       "El número de filtros debe ser al menos 1 y es 0", -1},
      {"negative NCOLSB", "NCOLSB 2", "NCOLSB -2", 0, "NCOLSB debe ser al menos 0 y es -2", -1},
      {"discretisation below 2", "v 2 racha 0 0.5 0 0", "v 1 racha 0 0.5 0 0", 0,
       "Error!. El mínimo valor para una discretización de una variable de estado es 2 BORX: " +
           std::string() + "@FILE@, variable: racha",
       -1},
      {"zero reducer row", "v 2 racha 0 0.5 0 0", "v 2 racha 0 0 0 0", 0,
       "Error de modelo BORX, la fila: 2 del redutor de estado tiene norma nula.", 33},
      {"Raux count without nVE", "nVE: 1", "NVE: 1", 0, "NextParam( nVE ) Leí: NVE: y s:1", -1},
      {"truncated in a deformer line", nullptr, nullptr, 11,
       "Error: no se puede evaluar \"\" a un número real", 12},
      {"truncated before a name line", nullptr, nullptr, 12,
       "El archivo termina donde se esperaba el nombre de la serie 2", 13},
      {"huge step count", "NPasos 3", "NPasos 2000000000", 0,
       "El archivo termina antes de lo que anuncia el encabezado (4000000004 líneas más)", -1},
      {"huge sample count", "NMuestras 4", "NMuestras 2000000000", 0,
       "El archivo no puede contener los 2000000002 valores de una línea de deformador", -1},
      {"huge NCOLSA", "NCOLSA 4", "NCOLSA 2000000000", 0,
       "El archivo no puede contener los 4000000012 valores de las matrices del filtro", 25},
  };
  for (const BadCase& c : cases) {
    ModelText t = SmallModel();
    int line = c.line;
    if (c.find) {
      const int at = t.LineOf(c.find);
      ASSERT_GT(at, 0) << c.name;
      if (line < 0) line = at;
      if (c.replace)
        t.lines[at - 1] = c.replace;
      else
        t.lines.erase(t.lines.begin() + at - 1);
    }
    if (c.truncateAt > 0) t.lines.resize(static_cast<std::size_t>(c.truncateAt));
    Write(t);
    std::string expected = W(c.message);
    const auto marker = expected.find("@FILE@");
    if (marker != std::string::npos) expected.replace(marker, 6, file);
    try {
      TModeloSintetizadorBORX m(file);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(test::Spanish(e), expected) << c.name;
      EXPECT_EQ(e.FileName(), file) << c.name;
      EXPECT_EQ(e.Line(), line) << c.name;
    }
    EXPECT_EQ(FormatSwitchDepth(), 0) << c.name;
    EXPECT_EQ(CurrentFormat(), startUp_) << c.name;
    EXPECT_FALSE(FileExists(TModeloSintetizadorBORX::CacheFileName(file))) << c.name;
  }
}

// A model that numbers its steps, as studies write them: a version line,
// series of `steps` lines "STEP hSTEP v1 .. v4" and one filter block.
// The header announces headerSteps steps and headerSamples samples.
std::string NumberedModel(int steps, int headerSteps, int headerSamples) {
  std::string s = "VERSION_FORMATO_BORX 1\nmodelo numerado\nNSeries 2\nNPasos " +
                  std::to_string(headerSteps) + "\nNMuestras " + std::to_string(headerSamples) +
                  "\nNOtro 0\n";
  for (const char* name : {"KTM_a", "TMP_b"}) {
    s += std::string("SERIE ") + name + "\npaso hora muestras\n";
    for (int j = 1; j <= steps; ++j)
      s += std::to_string(j) + " h" + std::to_string(j) + " 0.1 0.4 0.3 0.2\n";
  }
  return s +
         "ignorada\nNFiltros 1\nbloque\nNCOLSB 0\nignorada\nNCOLSA 2\nignorada\nignorada\n"
         "f 1 x 1 0\nf 2 x 0 1\nfin\n";
}

// A fault in a model's structure is told by the error of the token where
// the reader stopped, at its line; beside it the reader names the fault
// itself where it can tell it (#51): the sample count of the line against
// the header's, where the file ends, the step expected of a line that
// numbers another, and a file without version line that fails in its
// header. Read one line after the other and on workers alike.
TEST_F(TextReader, AStructuralFaultIsNamedByItsCause) {
  const std::string file = dir_.File("modelo.txt");
  const std::string full = NumberedModel(1200, 1200, 4);
  const std::size_t step570 = full.find("\n570 h570 ") + 1;
  const std::string extraField = [&] {
    std::string t = full;
    const std::size_t at = t.find("\n30 h30 ") + 1;
    return t.replace(at, 3, "30 x ");
  }();
  const struct {
    const char* name;
    std::string text;
    std::string english;  // FILE:LINE: message, FILE being @
  } cases[] = {
      {"a header's sample count above the lines'", NumberedModel(1200, 1200, 5),
       "@:9: Error: cannot evaluate \"\" to a real number (an operand expected at character 1; "
       "the line holds 4 samples, where the header's line 5 announces 5)"},
      {"a line with a field too many", extraField,
       "@:38: Error: cannot evaluate \"h30\" to a real number (an operand expected at character "
       "4; the line holds 5 samples, where the header's line 5 announces 4)"},
      {"a header's step count below the file's", NumberedModel(300, 100, 4),
       "@:212: \"h204\" is an invalid integer (line 111 begins with \"103\" where step 1 of "
       "series 2 was expected)"},
      {"a header's step count above the file's", NumberedModel(1200, 1201, 4),
       "@:1209: Error: cannot evaluate \"\" to a real number (an operand expected at character 1; "
       "the line begins with \"SERIE\" where step 1201 of series 1 was expected)"},
      {"a file cut after a step line", full.substr(0, step570),
       "@:578: Error: cannot evaluate \"\" to a real number (an operand expected at character 1; "
       "the file ends at step 570 of series 1 (KTM_a), of the 1200 the header's line 4 "
       "announces)"},
      {"a file cut inside a step line", full.substr(0, step570 + 14),
       "@:578: Error: cannot evaluate \"\" to a real number (an operand expected at character 1; "
       "the file ends at step 570 of series 1 (KTM_a), of the 1200 the header's line 4 "
       "announces)"},
      {"a text that is no model", "hello world\n",
       "@:2: \"\" is an invalid integer (the file may not be a BORX model text: it has no version "
       "line)"},
      // With its version line, a fault in the header is only its own.
      {"a bad count after a version line", "VERSION_FORMATO_BORX 1\nlibre\nNSeries dos\n",
       "@:3: \"dos\" is an invalid integer"},
      // Steps that are not numbered name no step.
      {"a short line of unnumbered steps",
       [] {
         ModelText t = SmallModel();
         t.lines[11] = "p3 x 4 3 2";
         return t.Text();
       }(),
       "@:12: Error: cannot evaluate \"\" to a real number (an operand expected at character 1; "
       "the line holds 3 samples, where the header's line 5 announces 4)"},
  };
  for (const auto& c : cases) {
    test::WriteFile(file, c.text);
    std::string expected = c.english;
    expected.replace(0, 1, file);
    for (int threads : {1, 8}) {
      try {
        TModeloSintetizadorBORX m(file, LoadOptions{CachePolicy::TextOnly, threads, {}});
        ADD_FAILURE() << c.name << ": no error";
      } catch (const Error& e) {
        const ErrorDescription d = Describe(e);
        EXPECT_EQ(d.File + ":" + std::to_string(d.Line) + ": " + d.Message, expected)
            << c.name << ", " << threads << " threads";
      }
    }
  }
  // The cause in Spanish, as the window and a Spanish locale tell it.
  test::WriteFile(file, NumberedModel(300, 100, 4));
  try {
    TModeloSintetizadorBORX m(file, LoadOptions{CachePolicy::TextOnly, 1, {}});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(MessageText(e, Language::Spanish),
              "\"h204\" no es un entero válido (la línea 111 empieza por \"103\" donde se "
              "esperaba el paso 1 de la serie 2)");
  }
  // A label that is not the step number is no fault by itself.
  std::string relabelled = full;
  relabelled.replace(step570, 4, "x70 ");
  test::WriteFile(file, relabelled);
  EXPECT_EQ(TModeloSintetizadorBORX(file, LoadOptions{CachePolicy::TextOnly, 1, {}}).StepCount,
            1200);
}

TEST_F(TextReader, AMissingFileLeavesTheFormatAlone) {
  const std::string file = dir_.File("nada.txt");
  EXPECT_THROW_SPANISH(TModeloSintetizadorBORX m(file), Error,
                       "Datos sintetizador, NO Encuentro el archivo:" + file);
  EXPECT_EQ(FormatSwitchDepth(), 0);
  EXPECT_EQ(CurrentFormat(), startUp_);
}

// Only a name that leads to no file is missing (#50: a loop of links was
// said to be missing though its name is there): a name that cannot be
// followed is refused for what the system says of it.
TEST_F(TextReader, OnlyANameThatLeadsToNoFileIsMissing) {
  const std::string plain = dir_.File("fichero.txt");
  test::WriteFile(plain, "x");
  std::filesystem::create_symlink("l2.txt", dir_.File("l1.txt"));
  std::filesystem::create_symlink("l1.txt", dir_.File("l2.txt"));
  std::filesystem::create_symlink("nada.txt", dir_.File("roto.txt"));
  const struct {
    std::string file;
    bool missing;
  } cases[] = {
      {dir_.File("nada.txt"), true},
      {plain + "/m.txt", true},  // through a file (ENOTDIR)
      {dir_.File("roto.txt"), true},
      {dir_.File("l1.txt"), false},
  };
  for (const auto& c : cases) {
    try {
      TModeloSintetizadorBORX m(c.file, LoadOptions{CachePolicy::TextOnly, 1, {}});
      ADD_FAILURE() << c.file << ": loaded";
    } catch (const Error& e) {
      EXPECT_EQ(e.FileMissing(), c.missing) << c.file;
      EXPECT_EQ(std::string(e.what()),
                c.missing ? "Synthesizer data, file NOT found:" + c.file
                          : "Cannot open file \"" + c.file + "\": " + SystemErrorText(ELOOP))
          << c.file;
    }
  }
}

// With a decimal comma in force, ".25" and "0.75" in the file must still be read with a point, and
// the comma must be back once the load ends.
TEST_F(TextReader, NumbersDoNotDependOnTheRegionalSettings) {
  FormatSettings german = CurrentFormat();
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  test::ScopedFormat scoped(german);
  InitFormatSwitch();
  TModeloSintetizadorBORX m(Write(SmallModel()));
  EXPECT_EQ(SamplesOf(m, 0, 1), (std::vector<double>{0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(m.MatrixB->Element(2, 2), 1.0 / 3);
  EXPECT_EQ(CurrentFormat().DecimalSeparator, ',');
  // InitFormatSwitch follows each change of the current settings in this test, so here too the
  // settings are restored first and the call comes second.
  CurrentFormat() = startUp_;
  InitFormatSwitch();
}

}  // namespace
}  // namespace borx

namespace borx {
namespace {

// Three series of 3000 steps: many chunks of lines for the parallel read.
test::ModelText LongModel() {
  // There is no version line, no filter count and no NCOLSA line, so the text means one filter
  // with a square A of 3 columns. Each series takes 3002 lines: its name, an ignored line and 3000
  // steps. Values vary with the step and are mostly unsorted: series 0, step 1 is "p x 7 1 1/3
  // -2.5e-1 0", read as -0.25, 0, 1/3, 1, 7.
  test::ModelText t;
  t.lines = {"libre", "NSeries 3", "NPasos 3000", "NMuestras 5", "NOtro 0"};
  for (int i = 0; i < 3; ++i) {
    t.lines.push_back("serie S" + std::to_string(i));
    t.lines.push_back("ign");
    for (int j = 0; j < 3000; ++j)
      t.lines.push_back("p x " + std::to_string((j * 7 + i) % 13) + " " + std::to_string(j) +
                        " 1/3 -2.5e-1 " + std::to_string(i));
  }
  for (const char* l : {"ign", "ign", "NCOLSB 1", "ign", "sin", "ign", "f x x 1 0 0 | 1",
                        "f x x 0 1 0 | 1", "f x x 0 0 1 | 1", "ign"})
    t.lines.push_back(l);
  return t;
}

TEST(ParallelTextRead, GivesTheSameModelAsOneLineAfterTheOther) {
  test::TempDir dir;
  const std::string p = dir.File("largo.txt");
  test::WriteFile(p, LongModel().Text());
  const TModeloSintetizadorBORX one(p, 1);
  // The first load leaves a cache beside the text; were it still there, the second could take its
  // data from it and the parallel read would go untested.
  std::filesystem::remove(TModeloSintetizadorBORX::CacheFileName(p));  // read the text again
  const TModeloSintetizadorBORX many(p, 8);
  ASSERT_FALSE(many.LoadedFromCache());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3000; ++j) {
      const TVectR& a = *one.Deformers[i][j]->Samples;
      const TVectR& b = *many.Deformers[i][j]->Samples;
      // Six values are slot 0 plus the five samples.
      ASSERT_EQ(std::vector<double>(a.Data(), a.Data() + 6),
                std::vector<double>(b.Data(), b.Data() + 6));
    }
  EXPECT_EQ(one.SeriesNames, many.SeriesNames);
}

TEST(ParallelTextRead, TheFirstErrorInTheFileIsReported) {
  test::TempDir dir;
  const std::string p = dir.File("largo.txt");
  test::ModelText t = LongModel();
  const int first = 5 + 2 + 2500 + 1;         // series 0, step 2500
  const int second = 5 + 3002 + 2 + 100 + 1;  // series 1, step 100
  t.lines[first - 1] = "p x 1 2 3 4 ABS";
  t.lines[second - 1] = "p x 1 2 3";
  t.lines.resize(static_cast<std::size_t>(5 + 3002 * 2 + 10));  // also cut in series 2's name
  test::WriteFile(p, t.Text());
  for (int threads : {1, 2, 8}) {
    try {
      TModeloSintetizadorBORX m(p, threads);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(test::Spanish(e), W("Error: no se puede evaluar \"ABS\" a un número real"));
      EXPECT_EQ(e.Line(), first) << threads << " threads";
    }
  }
}

// Steps and samples that each fit the file but whose block it could never
// fill: the block is not allocated (16 TB here), and the first short line
// is the error, as with any short line.
TEST(ParallelTextRead, ABlockTheFileCannotFillIsNotAllocated) {
  test::TempDir dir;
  const std::string p = dir.File("mentiroso.txt");
  const int steps = 2000000;
  const std::string text = "libre\nNSeries 1\nNPasos " + std::to_string(steps) +
                           "\nNMuestras 1000000\nNOtro 0\nserie KTM_a\nign\np x 1 2\n" +
                           std::string(steps + 8, '\n');
  test::WriteFile(p, text);
  for (int threads : {1, 8}) {
    try {
      TModeloSintetizadorBORX m(p, LoadOptions{CachePolicy::TextOnly, threads, {}});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(test::Spanish(e), W("Error: no se puede evaluar \"\" a un número real"));
      EXPECT_EQ(e.Line(), 8) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace borx

namespace borx {
namespace {

// A model of one series and one step whose filter has `columns` columns of
// A, with a state reducer of two rows as wide: more than a read block
// follows the state-variable count line. pad sets the length of the line
// ignored after the series name, which moves every later line.
std::string WideReducerModel(int columns, std::size_t pad) {
  // Builds " 0" for each column with a single " 1" at column one, counted from 1. Two bytes a
  // column make a row of 300000 columns 600000 bytes long, and the 1 keeps the row's norm from
  // being zero.
  auto row = [columns](int one) {
    std::string s;
    for (int c = 1; c <= columns; ++c) s += c == one ? " 1" : " 0";
    return s;
  };
  // pad lengthens only the ignored line, so the file grows by exactly pad bytes and the content
  // read from it stays the same.
  return "libre\nNSeries 1\nNPasos 1\nNMuestras 1\nNOtro 0\nserie KTM_a\n" + std::string(pad, 'x') +
         "\np x 1\nign\nign\nNCOLSB 1\nign\nNCOLSA " + std::to_string(columns) +
         "\nign\nign\nf x x" + row(1) + " | 0.5\nfin\nNVarEstado 2\nv 2 a" + row(1) +
         "\nd 0 1\nv 3 b" + row(2) + "\nd 0 1 2\n";
}

TEST(TextReaderBlocks, TheStateVariableCountEndingAtABlockBoundaryIsReadFromItsOwnBlock) {
  // The count line ends at the last byte of the first 1 MiB block, or near
  // it; the next block holds reducer rows, which must not be read as the
  // count.
  constexpr int kColumns = 300000;
  const std::string bare = WideReducerModel(kColumns, 0);
  // The number of bytes up to and including the line end of the count line, when pad is 0.
  const std::size_t countEnd = bare.find("NVarEstado 2\n") + std::string("NVarEstado 2\n").size();
  // The first check keeps the subtraction that gives pad from going below zero. The second makes
  // sure that over a full block of data follows the count line: two rows of 600000 bytes are more
  // than 1048576.
  ASSERT_LT(countEnd, std::size_t{1} << 20);
  ASSERT_GT(bare.size() - countEnd, std::size_t{1} << 20);
  test::TempDir dir;
  const std::string path = dir.File("ancho.txt");
  for (const int shift : {-2, -1, 0, 1, 2}) {
    // The count line then ends after 1048576 + shift bytes. With shift 0 its line end is the last
    // byte of the first block; with 1 the line end falls into the next block; with -1 the first
    // byte of the reducer line is still in the first. A negative shift wraps in the unsigned cast,
    // and the sum wraps back to the right value.
    const std::size_t pad = (std::size_t{1} << 20) - countEnd + static_cast<std::size_t>(shift);
    test::WriteFile(path, WideReducerModel(kColumns, pad));
    LoadOptions o;
    o.Cache = CachePolicy::TextOnly;
    o.Threads = 1;
    const TModeloSintetizadorBORX m(path, o);
    ASSERT_EQ(m.StateVarCount, 2) << "shift " << shift;
    // The second variable is checked because it comes after the first wide row: its name, its 3
    // discretisation values and the 1 in column 2 are right only if reading went on at the correct
    // place.
    EXPECT_EQ(m.StateVarNames[1], "b") << "shift " << shift;
    EXPECT_EQ(m.DiscretisationCounts[1], 3) << "shift " << shift;
    EXPECT_EQ(m.StateReducer->Element(2, 2), 1) << "shift " << shift;
  }
}

}  // namespace
}  // namespace borx
