// The expression scanner: token kinds, values and positions.
#include <string>
#include <vector>

#include "eval/uevaluador.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

using K = TTokenKind;

// A token as the tests expect it. Value and name count just for the kinds noted beside them and
// keep their defaults otherwise, so {K::Plus} is a complete token.
struct Tok {
  K kind;
  long double value = 0;  // Number
  std::string name = {};  // FunctionName
};

// Compares the payload that belongs to the kind and ignores the other. Numbers must match exactly
// as long doubles, so 12.5e-3 has to read as the same value as the literal 0.0125L.
bool operator==(const Tok& a, const Tok& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == K::Number) return a.value == b.value;
  if (a.kind == K::FunctionName) return a.name == b.name;
  return true;
}

// GoogleTest finds this by argument-dependent lookup and prints readable tokens when two sequences
// differ. Values are narrowed to double for the message, so 1E1234 shows as infinity.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  os << static_cast<int>(t.kind);
  if (t.kind == K::Number) os << "(" << static_cast<double>(t.value) << ")";
  if (t.kind == K::FunctionName) os << "(" << t.name << ")";
  return os;
}

// The tokens up to and including the first that ends the scan.
std::vector<Tok> Scan(TMathParser& p, std::string_view text) {
  // Positions count from 1 and NextToken goes on from Position, so it has to be set back for each
  // text; this also lets one parser scan several texts in turn.
  p.Expression = text;
  p.Position = 1;
  std::vector<Tok> out;
  for (;;) {
    const K k = p.NextToken();
    Tok t{k};
    if (k == K::Number) t.value = p.CurrentToken.Value;
    if (k == K::FunctionName) t.name = p.CurrentToken.FunctionName;
    out.push_back(t);
    // BadToken and ErrorToken must end the loop as well as EndOfText: on "#" or "!" the position
    // does not advance, and the same token would come back without end.
    if (k == K::EndOfText || k == K::BadToken || k == K::ErrorToken) return out;
  }
}

// The scanner tests read numerals with '.' unless they say otherwise.
class Scanner : public ::testing::Test {
 protected:
  static FormatSettings With(char separator) {
    FormatSettings s = CurrentFormat();
    s.DecimalSeparator = separator;
    return s;
  }
  test::ScopedFormat dot_{With('.')};
};

Tok N(long double v) { return {K::Number, v}; }
Tok F(const char* name) { return {K::FunctionName, 0, name}; }
const Tok kEnd{K::EndOfText};
const Tok kBad{K::BadToken};
const Tok kErr{K::ErrorToken};

// Numerals take as much as fits and leave the rest: "1.2.3" is 1.2 and then .3, and an exponent
// holds at most four digits, so "1e123456" is 1E1234 followed by 56. Names match in any letter
// case but as whole words, so SQRTX and SQR2 are bad tokens. A tab is not skipped as a blank is.
TEST_F(Scanner, TokenSequences) {
  const struct {
    const char* text;
    std::vector<Tok> tokens;
  } cases[] = {
      {"  12.5e-3", {N(0.0125L), kEnd}},
      {".5", {N(0.5L), kEnd}},
      {".5+1", {N(0.5L), {K::Plus}, N(1), kEnd}},
      {"5.", {N(5), kEnd}},
      {".", {kBad}},
      {"2*.", {N(2), {K::Times}, kBad}},
      {"1.2.3", {N(1.2L), N(0.3L), kEnd}},
      {"1E+", {N(1), kEnd}},
      {"1E-", {N(1), kEnd}},
      {"1.E2", {N(100), kEnd}},
      {"1e123456", {N(1E1234L), N(56), kEnd}},
      {"1E1234", {N(1E1234L), kEnd}},
      {"sqrt(2)", {F("SQRT"), {K::OpenParen}, N(2), {K::CloseParen}, kEnd}},
      {"Sqr(2)", {F("SQR"), {K::OpenParen}, N(2), {K::CloseParen}, kEnd}},
      {"abs atan cos exp ln round sin trunc",
       {F("ABS"), F("ATAN"), F("COS"), F("EXP"), F("LN"), F("ROUND"), F("SIN"), F("TRUNC"), kEnd}},
      {"pi", {kBad}},
      {"x1", {kBad}},
      {"SQRTX(4)", {kBad}},
      {"SQR2", {kBad}},
      {"_1", {kBad}},
      {"3 4", {N(3), N(4), kEnd}},
      {"3\t4", {N(3), kBad}},
      {"1,5", {N(1), kBad}},
      {"!", {kErr}},
      {"2!", {N(2), kErr}},
      {"+-*/^()",
       {{K::Plus},
        {K::Minus},
        {K::Times},
        {K::Divide},
        {K::Power},
        {K::OpenParen},
        {K::CloseParen},
        kEnd}},
      {"", {kEnd}},
      {"   ", {kEnd}},
      {"#", {kBad}},
  };
  for (const auto& c : cases) {
    TMathParser p;
    EXPECT_EQ(Scan(p, c.text), c.tokens) << "'" << c.text << "'";
  }
}

// The separator must not be stored in the parser or fixed by the first call. With ',' in force the
// dot loses its role, and "1.5" is 1 followed by a bad token.
TEST_F(Scanner, DecimalSeparatorIsReadOnEveryCall) {
  const FormatSettings comma = With(',');
  TMathParser p;
  {
    test::ScopedFormat f(comma);
    EXPECT_EQ(Scan(p, "1,5"), (std::vector<Tok>{N(1.5L), kEnd}));
    EXPECT_EQ(Scan(p, ",5"), (std::vector<Tok>{N(0.5L), kEnd}));
    EXPECT_EQ(Scan(p, "1.5"), (std::vector<Tok>{N(1), kBad}));
  }
  // Same parser, separator changed between two calls.
  p.Expression = "1,5 1,5";
  p.Position = 1;
  {
    test::ScopedFormat f(comma);
    ASSERT_EQ(p.NextToken(), K::Number);
    EXPECT_EQ(p.CurrentToken.Value, 1.5L);
  }
  // The inner format has ended and '.' is in force again, so the second "1,5" stops at its comma
  // and gives 1.
  ASSERT_EQ(p.NextToken(), K::Number);
  EXPECT_EQ(p.CurrentToken.Value, 1.0L);
}

// After a good token Position is one past its end and TokenLength leaves out the blanks before it:
// "  12.5e-3" starts at 3, is 7 long and ends with position 10. Bad tokens have length 0; an
// unknown name is still passed over, so "xyz_1+" stops at 6, on the plus.
TEST_F(Scanner, PositionsAndLengths) {
  const struct {
    const char* text;
    K kind;
    int position;  // after the call
    int length;
  } cases[] = {
      {"  12.5e-3", K::Number, 10, 7},  {".5", K::Number, 3, 2},
      {"1e123456", K::Number, 7, 6},    {"(", K::OpenParen, 2, 1},
      {"sqrt(", K::FunctionName, 5, 4}, {"!", K::ErrorToken, 1, 0},
      {".", K::BadToken, 1, 0},         {"#", K::BadToken, 1, 0},
      {"xyz_1+", K::BadToken, 6, 0},    {"  ", K::EndOfText, 3, 0},
  };
  for (const auto& c : cases) {
    TMathParser p;
    p.Expression = c.text;
    p.Position = 1;
    EXPECT_EQ(p.NextToken(), c.kind) << c.text;
    EXPECT_EQ(p.Position, c.position) << c.text;
    EXPECT_EQ(p.TokenLength, c.length) << c.text;
  }
}

TEST_F(Scanner, RejectedNumeralSetsTheErrorState) {
  for (const char* text : {"1E", "2.5e", "1E+"}) {
    TMathParser p;
    p.Expression = text;
    p.Position = 1;
    const K k = p.NextToken();
    // An exponent letter with nothing after it is rejected, while "1E+" with its sign is accepted
    // and reads as 1. The last character therefore tells which outcome a text should have.
    const bool rejected = std::string_view(text).back() != '+';
    EXPECT_EQ(k, rejected ? K::ErrorToken : K::Number) << text;
    EXPECT_EQ(p.MathError, rejected) << text;
    EXPECT_EQ(p.ErrorKind, rejected ? TErrorKind::InvalidNumber : TErrorKind::None) << text;
    // The position is 2 for "1E" and for "2.5e" alike, so it does not mark the exponent letter in
    // general.
    if (rejected) {
      EXPECT_EQ(p.Position, 2) << text;
    }
  }
}

}  // namespace
}  // namespace borx
