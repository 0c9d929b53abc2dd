/*
 * Checks the parsers that cut fields off the front of a line, the reader that skips blank lines,
 * and the switch between the regional format and the one used in files. The parsers take the line
 * by reference and shorten it, so successive calls walk through it. The format tests share the
 * global CurrentFormat() and a nesting depth; their fixture installs a known regional format, then
 * has InitFormatSwitch() copy it as the state a restore goes back to.
 */
#include "model/uauxiliares.hpp"

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// Separators before the field are skipped and just one after it is consumed: "  12;;7\t" yields
// "12" and leaves ";7\t". A form feed and '|' are ordinary characters.
TEST(NextParam, CutsFieldsAtTheSixSeparators) {
  const struct {
    std::string line, field, rest;
  } cases[] = {
      {"  12;;7\t", "12", ";7\t"}, {";7\t", "7", ""},       {"", "", ""},    {"abc", "abc", ""},
      {"abc ", "abc", ""},         {"a b", "a", "b"},       {",,;", "", ""}, {"x|y z", "x|y", "z"},
      {"a\fb c", "a\fb", "c"},     {"\r\n\tv,w", "v", "w"},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(NextParam(line), c.field) << '\'' << c.line << '\'';
    EXPECT_EQ(line, c.rest) << '\'' << c.line << '\'';
    std::string_view view = c.line;
    EXPECT_EQ(NextParam(view), c.field);
    EXPECT_EQ(view, c.rest);
  }
}

TEST(NextInt, ReadsASignedIntegerField) {
  std::string line = "-42,7";
  EXPECT_EQ(NextInt(line), -42);
  EXPECT_EQ(line, "7");
  EXPECT_EQ(NextInt(line), 7);
  EXPECT_THROW_MSG(NextInt(line), ConversionError, "\"\" is an invalid integer");
  line = "x1 2";
  EXPECT_THROW_MSG(NextInt(line), ConversionError, "\"x1\" is an invalid integer");
}

TEST(NextLabelledInt, TheLabelOnlyHasToBeContained) {
  for (const char* text : {"nVE: 3", "nVE 3", "nVE= 3", "xnVEx;3"}) {
    std::string line = text;
    EXPECT_EQ(NextLabelledInt(line, "nVE"), 3) << text;
  }
}

TEST(NextLabelledInt, AWrongLabelNamesLabelFieldAndRest) {
  std::string line = "NVE: 3";
  EXPECT_THROW_SPANISH(NextLabelledInt(line, "nVE"), Error, W("NextParam( nVE ) Leí: NVE: y s:3"));
  EXPECT_EQ(line, "3");  // the label field is gone, the value is still there
  std::string_view view = "a b c";
  EXPECT_THROW_SPANISH(NextLabelledParam(view, ""), Error, W("NextParam(  ) Leí: a y s:b c"));
  // In UTF-8 the í would make this 4; size 3 shows that W gives one byte per character.
  EXPECT_EQ(W("Leí").size(), 3u);
}

TEST(ReadNonEmptyLine, SkipsBlankLinesAndTrims) {
  test::TempDir dir;
  const std::string p = dir.File("f.txt");
  test::WriteFile(p, "\n \t \n x \n\n");
  TextFile f(p);
  EXPECT_EQ(ReadNonEmptyLine(f), "x");
  EXPECT_FALSE(f.Eof());
  // Just the blank last line is left: it is skipped and the end reached, so an empty result means
  // that no text remained.
  EXPECT_EQ(ReadNonEmptyLine(f), "");
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(ReadNonEmptyLine(f), "");  // at end of file: empty, not an error

  test::WriteFile(p, "\n  \n\t");
  TextFile blanks(p);
  EXPECT_EQ(ReadNonEmptyLine(blanks), "");
  EXPECT_TRUE(blanks.Eof());

  test::WriteFile(p, "\x01 inner  text\x1f");
  TextFile ctrl(p);
  EXPECT_EQ(ReadNonEmptyLine(ctrl), "inner  text");
}

class FormatSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatSettings regional;
    regional.ThousandSeparator = '.';
    regional.DecimalSeparator = ',';
    regional.DateSeparator = '.';
    regional.ShortDateFormat = "dd/MM/yyyy";
    regional.LongDateFormat = "dddd, d. MMMM yyyy";
    CurrentFormat() = regional;
    // Must follow the assignment, because it copies CurrentFormat() as it stands at the call.
    InitFormatSwitch();
  }
  void TearDown() override {
    CurrentFormat() = saved_;
    InitFormatSwitch();
  }
  // Initialised when the fixture is constructed, before SetUp() runs, so it holds the format from
  // before the test.
  FormatSettings saved_ = CurrentFormat();
};

TEST_F(FormatSwitch, InstallsTheFileConventionAndCountsNesting) {
  SetFileFormat();
  SetFileFormat();
  EXPECT_EQ(FormatSwitchDepth(), 2);
  // The depth goes from 2 to 1, so the file convention must still be in force; the second restore
  // brings the regional values back.
  RestoreFormat();
  const FormatSettings& f = CurrentFormat();
  EXPECT_EQ(f.DecimalSeparator, '.');
  EXPECT_EQ(f.ThousandSeparator, ' ');
  EXPECT_EQ(f.DateSeparator, '-');
  EXPECT_EQ(f.ShortDateFormat, "yyyy-MM-dd");
  EXPECT_EQ(f.LongDateFormat, "yyyy-MM-dd HH:mm:ss");
  RestoreFormat();
  EXPECT_EQ(FormatSwitchDepth(), 0);
  EXPECT_EQ(CurrentFormat().DecimalSeparator, ',');
  EXPECT_EQ(CurrentFormat().ThousandSeparator, '.');
  EXPECT_EQ(CurrentFormat().LongDateFormat, "dddd, d. MMMM yyyy");
}

TEST_F(FormatSwitch, TheStartUpCopyTakesTheDateSeparatorFromTheShortFormat) {
  // Start-up date separator '.', short format with '/': the restore sets '/'.
  SetFileFormat();
  RestoreFormat();
  EXPECT_EQ(CurrentFormat().DateSeparator, '/');
  EXPECT_EQ(SavedFormat().DateSeparator, '/');
}

TEST_F(FormatSwitch, TheOutermostRestorePutsBackTheStartUpValues) {
  CurrentFormat().DecimalSeparator = ';';  // changed after start-up
  SetFileFormat();
  RestoreFormat();
  // The ';' is lost: the restore copies the start-up values, not those in force just before the
  // switch.
  EXPECT_EQ(CurrentFormat().DecimalSeparator, ',');
}

TEST_F(FormatSwitch, AnUnmatchedRestoreChangesNothing) {
  RestoreFormat();
  EXPECT_EQ(FormatSwitchDepth(), -1);
  EXPECT_EQ(CurrentFormat().DateSeparator, '.');
  SetFileFormat();  // back to 0: the start-up values
  EXPECT_EQ(FormatSwitchDepth(), 0);
  // SetUp() installed ',', so '.' is the file convention, in force here at depth 0.
  EXPECT_EQ(CurrentFormat().DecimalSeparator, '.');
  RestoreFormat();
  EXPECT_EQ(CurrentFormat().DecimalSeparator, '.');  // -1 again: unchanged
  SetFileFormat();
}

TEST_F(FormatSwitch, TheScopeRestoresOnEveryPath) {
  try {
    FileFormatScope scope;
    EXPECT_EQ(CurrentFormat().DecimalSeparator, '.');
    // Unwinding destroys scope before the handler is entered, so the depth is back at 0
    // afterwards.
    throw ConversionError("x");
  } catch (const ConversionError&) {
  }
  EXPECT_EQ(FormatSwitchDepth(), 0);
  EXPECT_EQ(CurrentFormat().DecimalSeparator, ',');
}

}  // namespace
}  // namespace borx
