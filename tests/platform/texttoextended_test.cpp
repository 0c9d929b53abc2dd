// Decimal text to extended real: correct rounding checked against the C
// library's conversion under the "C" locale (glibc's is correctly rounded
// for long double) and against exact halfway points built in decimal.
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/numtext.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// Bit patterns: +0 and -0, or two NaNs, must not compare equal by value.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

std::string Hex(long double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", x);
  return buf;
}

// The reference runs under the "C" locale of this thread only.
class CLocale {
 public:
  CLocale() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), old_(uselocale(c_)) {}
  ~CLocale() {
    uselocale(old_);
    freelocale(c_);
  }

 private:
  locale_t c_;
  locale_t old_;
};

long double Reference(const std::string& text) { return strtold(text.c_str(), nullptr); }

long double Convert(std::string_view text, char sep = '.') {
  long double v = -1;
  EXPECT_TRUE(TextToExtended(text, sep, v)) << text;
  return v;
}

TEST(TextToExtended, AcceptsTheNumeralFormAndRejectsTheRest) {
  const struct {
    const char* text;
    char sep;
    bool ok;
    long double value;
  } cases[] = {
      {"12.5e-3", '.', true, 0.0125L},
      {".5", '.', true, 0.5L},
      {"5.", '.', true, 5.0L},
      {"1E+", '.', true, 1.0L},
      {"1e-", '.', true, 1.0L},
      {"1.E2", '.', true, 100.0L},
      {"1,5", ',', true, 1.5L},
      {"007", '.', true, 7.0L},
      {"0", '.', true, 0.0L},
      {"0E9999", '.', true, 0.0L},
      {"1E0004", '.', true, 1e4L},
      {"", '.', false, 0},
      {".", '.', false, 0},
      {"E5", '.', false, 0},
      {"1E", '.', false, 0},
      {"1e", '.', false, 0},
      {"1,5", '.', false, 0},
      {"1.5", ',', false, 0},
      {"+1", '.', false, 0},
      {"-1", '.', false, 0},
      {" 1", '.', false, 0},
      {"1 ", '.', false, 0},
      {"1E5x", '.', false, 0},
      {"1.2.3", '.', false, 0},
      {"1E+-2", '.', false, 0},
      {"0x10", '.', false, 0},
  };
  for (const auto& c : cases) {
    long double v = -1;
    EXPECT_EQ(TextToExtended(c.text, c.sep, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(SameBits(v, c.value)) << c.text << " gave " << Hex(v);
    }
  }
}

TEST(TextToExtended, AgreesWithTheCLibraryOnRandomNumerals) {
  CLocale c;
  std::mt19937_64 rng(20261221);
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  // Exponent bands: the common range, around the double range, the
  // extended range ends and the subnormals.
  const struct {
    int lo, hi;
  } bands[] = {{-30, 30}, {-340, 340}, {4900, 4940}, {-4960, -4920}, {-5000, 5000}};
  for (const auto& band : bands) {
    for (int k = 0; k < 20000; ++k) {
      const int n = 1 + static_cast<int>(rng() % 40);
      std::string m = digits(n);
      const std::size_t dot = rng() % (m.size() + 1);
      if (rng() % 2) m.insert(dot, ".");
      if (m == ".") m = "0.";
      const int e =
          band.lo + static_cast<int>(rng() % static_cast<unsigned>(band.hi - band.lo + 1));
      const std::string text = m + "E" + std::to_string(e);
      const long double want = Reference(text);
      const long double got = Convert(text);
      ASSERT_TRUE(SameBits(got, want)) << text << ": " << Hex(got) << " instead of " << Hex(want);
    }
  }
}

TEST(TextToExtended, LongDigitStrings) {
  CLocale c;
  std::mt19937_64 rng(7);
  for (int len : {100, 1000, 11599, 11600, 11601, 11602, 20000, 60000}) {
    std::string m;
    for (int i = 0; i < len; ++i) m += static_cast<char>('0' + rng() % 10);
    m[0] = '1';
    for (int e : {-4951 - len + 3, -4900 - len, -len, 0, 4000 - len}) {
      const std::string text = m + "E" + std::to_string(e);
      EXPECT_TRUE(SameBits(Convert(text), Reference(text))) << len << " digits, E" << e;
    }
  }
}

// Exact decimal arithmetic on fixed-point digit strings: enough to write
// down the points halfway between neighbouring extended values.
std::string Fixed(long double x, int fracDigits) {
  const int size = std::snprintf(nullptr, 0, "%.*Lf", fracDigits, x);
  std::string s(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(s.data(), s.size(), "%.*Lf", fracDigits, x);
  s.pop_back();
  return s;
}

// a + b for texts of the same number of fraction digits.
std::string Sum(std::string a, std::string b) {
  const std::size_t frac = a.find('.') == std::string::npos ? 0 : a.size() - a.find('.') - 1;
  std::erase(a, '.');
  std::erase(b, '.');
  while (a.size() < b.size()) a.insert(0, "0");
  while (b.size() < a.size()) b.insert(0, "0");
  std::string r(a.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const int d = (a[i] - '0') + (b[i] - '0') + carry;
    r[i + 1] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  r[0] = static_cast<char>('0' + carry);
  if (frac > 0) r.insert(r.size() - frac, ".");
  return r;
}

// a / 2, one fraction digit longer.
std::string Half(std::string a) {
  if (a.find('.') == std::string::npos) a += ".";
  a += "0";
  std::string r;
  int rem = 0;
  for (char ch : a) {
    if (ch == '.') {
      r += '.';
      continue;
    }
    const int v = rem * 10 + (ch - '0');
    r += static_cast<char>('0' + v / 2);
    rem = v % 2;
  }
  return r;
}

// The text a hair below: the last nonzero digit lowered, the rest nines.
std::string JustBelow(std::string a) {
  std::size_t i = a.find_last_not_of("0.");
  a[i] = static_cast<char>(a[i] - 1);
  for (++i; i < a.size(); ++i)
    if (a[i] != '.') a[i] = '9';
  return a + (a.find('.') == std::string::npos ? ".9" : "9");
}

TEST(TextToExtended, HalfwayPointsGoToTheEvenNeighbour) {
  CLocale c;
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double minSub = std::numeric_limits<long double>::denorm_min();
  std::mt19937_64 rng(3);
  std::vector<long double> xs = {0.0L,   1.0L,          0.1L,
                                 3.0L,   1e19L,         1e30L,
                                 1e-30L, 123456789.0L,  std::numeric_limits<long double>::min(),
                                 minSub, minSub * 12345};
  for (int k = 0; k < 60; ++k) {
    const long double f = 1.0L + static_cast<long double>(rng() % 1000000) / 1e6L;
    xs.push_back(std::ldexp(f, static_cast<int>(rng() % 2000) - 1000));
  }
  for (long double x : xs) {
    const long double y = std::nextafter(x, inf);
    int e;
    std::frexp(y, &e);
    // the half unit of the last place is 2^(e-65), or 2^-16446
    const int frac = std::min(std::max(0, 65 - e), 16446);
    const std::string mid = Half(Sum(Fixed(x, frac), Fixed(y, frac)));
    unsigned long long mant;
    std::memcpy(&mant, &x, 8);
    const long double even = (mant & 1U) == 0 ? x : y;
    EXPECT_TRUE(SameBits(Convert(mid), even)) << Hex(x) << " " << mid.substr(0, 40);
    EXPECT_TRUE(SameBits(Convert(mid + "000001"), y)) << Hex(x);
    EXPECT_TRUE(SameBits(Convert(JustBelow(mid)), x)) << Hex(x);
  }
}

TEST(TextToExtended, RangeEnds) {
  const long double maxExt = std::numeric_limits<long double>::max();
  const long double minSub = std::numeric_limits<long double>::denorm_min();
  const long double inf = std::numeric_limits<long double>::infinity();
  CLocale c;
  // Halfway between the largest value and 2^16384 the tie goes to the even
  // neighbour, which is beyond the range; a hair below stays in it.
  const std::string top = Sum(Fixed(maxExt, 0), Fixed(std::ldexp(1.0L, 16319), 0));
  const std::string halfSub = Half(Fixed(minSub, 16445));
  const struct {
    std::string text;
    long double value;
  } cases[] = {
      {"1E9999", inf},
      {"1E-9999", 0.0L},
      {"1.18973149535723176502E4932", maxExt},
      {top, inf},
      {JustBelow(top), maxExt},
      {halfSub, 0.0L},
      {halfSub + "1", minSub},
      {"3.64519953188247460253E-4951", minSub},
      {"1.9E-4951", minSub},
      {"1.8E-4951", 0.0L},
      {"0.0000000000000000000000000000000000000001E-4911", 0.0L},
      {"1" + std::string(59, '0') + "E-4999", 1e-4940L},
  };
  for (const auto& r : cases)
    EXPECT_TRUE(SameBits(Convert(r.text), r.value))
        << r.text.substr(0, 40) << " gave " << Hex(Convert(r.text));
}

TEST(TextToExtended, IgnoresTheCLibraryLocale) {
  // The decimal separator comes from the argument only.
  locale_t de = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  if (de == nullptr) GTEST_SKIP() << "no de_DE locale";
  const locale_t old = uselocale(de);
  long double v = 0;
  EXPECT_TRUE(TextToExtended("2.5", '.', v));
  EXPECT_EQ(v, 2.5L);
  EXPECT_FALSE(TextToExtended("2,5", '.', v));
  uselocale(old);
  freelocale(de);
}

TEST(ReadNumeral, EndsWhereTheScannerEndsTheNumeral) {
  // Where the numeral ends, whether it converts, and then to the value of
  // that much of the text.
  const struct {
    const char* text;
    std::size_t end;
    bool ok;
  } rows[] = {
      {"12.5E+3x", 7, true}, {"1E12345", 6, true}, {"1e-", 3, true},
      {".5*2", 2, true},     {"1.5.3", 3, true},   {"7", 1, true},
      {".", 1, false},       {".E5", 1, false},    {"1E*", 2, false},
      {"1E", 2, false},      {"", 0, false},       {"123456789012345678901234E-3", 27, true},
  };
  for (const auto& r : rows) {
    const std::string_view t = r.text;
    long double v = -1;
    const NumeralResult n = ReadNumeral(t.data(), t.data() + t.size(), '.', v);
    EXPECT_EQ(static_cast<std::size_t>(n.ptr - t.data()), r.end) << r.text;
    EXPECT_EQ(n.ok, r.ok) << r.text;
    if (r.ok) {
      long double whole = 0;
      ASSERT_TRUE(TextToExtended(t.substr(0, r.end), '.', whole)) << r.text;
      EXPECT_EQ(v, whole) << r.text;
    }
  }
}

// The double a numeral gives by the extended value, as the model reader
// rounds it; false where ReadNumeral does not read it whole.
bool ByExtended(std::string_view t, double& d) {
  long double v;
  const NumeralResult n = ReadNumeral(t.data(), t.data() + t.size(), '.', v);
  d = static_cast<double>(v);
  return n.ok && n.ptr == t.data() + t.size();
}

// Checks the direct double of t against the double of its extended value,
// bit for bit; counts the numerals it leaves to ReadNumeral.
void ExpectSameDouble(const std::string& t, int& declined) {
  double direct = -1;
  const char* stop = nullptr;
  if (!ReadShortNumeralAsDouble(t.data(), t.data() + t.size(), '.', direct, stop)) {
    ++declined;
    return;
  }
  double expected;
  ASSERT_TRUE(
      ByExtended(std::string_view(t.data(), static_cast<std::size_t>(stop - t.data())), expected))
      << t;
  std::uint64_t a, b;
  std::memcpy(&a, &expected, 8);
  std::memcpy(&b, &direct, 8);
  ASSERT_EQ(a, b) << t << ": " << Hex(expected) << " by the extended value, " << Hex(direct);
}

TEST(ReadShortNumeralAsDouble, GivesTheDoubleOfTheExtendedValueBitForBit) {
  // The model's numerals: up to 19 digits, up to 27 decimals, with and
  // without exponents; and numerals near the halfway points between two
  // doubles, where rounding twice (to the extended format, then to a
  // double) differs from rounding once.
  std::mt19937_64 rng(54);
  int declined = 0;
  char buf[64];
  for (int trial = 0; trial < 400000; ++trial) {
    std::string t;
    const int kind = trial % 4;
    if (kind == 0) {  // digits with a separator somewhere
      const int digits = 1 + static_cast<int>(rng() % 19);
      const int point = static_cast<int>(rng() % static_cast<unsigned>(digits + 1));
      for (int k = 0; k < digits; ++k) {
        if (k == point) t += '.';
        t += static_cast<char>('0' + rng() % 10);
      }
      if (point == digits) t += ".5";
    } else if (kind == 1) {  // with an exponent
      std::snprintf(buf, sizeof buf, "%llue-%d",
                    static_cast<unsigned long long>(rng() % 10000000000000000000ULL),
                    static_cast<int>(rng() % 28));
      t = buf;
    } else {  // a halfway point between doubles, to 17..19 digits
      const double x = std::ldexp(static_cast<double>((rng() >> 11) | (1ULL << 52)),
                                  -52 - static_cast<int>(rng() % 26));
      const long double mid = (static_cast<long double>(x) + std::nextafter(x, 2 * x + 1)) / 2;
      std::snprintf(buf, sizeof buf, "%.*Le", 16 + static_cast<int>(rng() % 3), mid);
      t = buf;
      if (t.find("e+") != std::string::npos) continue;
    }
    ExpectSameDouble(t, declined);
  }
  for (const char* t : {"0", "0.0", "000.000", "1", "1.5", "0.1", "9999999999999999999",
                        "0.9999999999999999999", "1e-27", "18446744073709551615e-27", ".5", "5.",
                        "0.30000000000000004", "123456789012345678.9e-10"})
    ExpectSameDouble(t, declined);
  // Left to ReadNumeral: rare, and only near halfway points.
  EXPECT_LT(declined, 400);
}

TEST(ReadShortNumeralAsDouble, DeclinesWhatIsNoCommonNumeral) {
  // Longer numerals, positive powers of ten and what ReadNumeral itself
  // refuses are left to it; stop is where a common numeral ends.
  for (const char* t :
       {"", ".", "-1", "+1", "1e5", "1e", "1e*", "12345678901234567890", "1e-28", "x", ".e1"}) {
    double d = -1;
    const char* stop = nullptr;
    const std::string_view v = t;
    EXPECT_FALSE(ReadShortNumeralAsDouble(v.data(), v.data() + v.size(), '.', d, stop)) << t;
  }
  const std::string_view t = "2.5e-1,7";
  double d = 0;
  const char* stop = nullptr;
  ASSERT_TRUE(ReadShortNumeralAsDouble(t.data(), t.data() + t.size(), '.', d, stop));
  EXPECT_EQ(d, 0.25);
  EXPECT_EQ(stop - t.data(), 6);
}

}  // namespace
}  // namespace borx
