// Correctly rounded decimal text to extended real (64-bit mantissa, nearest,
// ties to even), with no dependence on the C library's locale.
//
// Short numerals (at most 19 significant digits, decimal exponent within
// +-27) take one x87 multiplication or division of two exact operands, which
// rounds once to the 64-bit mantissa (Linux runs the x87 with extended
// precision control). Everything else goes through exact big-integer
// arithmetic: the decimal value is turned into an integer quotient of at
// least 66 bits plus a sticky bit, and that is rounded to the extended
// format by hand, subnormals included. The result is assembled from its bits,
// so the conversion never raises a floating-point flag: an infinite numeral
// is no floating-point error (the evaluator relies on this).
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/numtext.hpp"

namespace borx {

static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended long double expected");

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// Significant digits kept: every halfway point between two neighbouring
// extended values has fewer (the deepest subnormal ones about 11515), so
// cutting the rest off and putting one nonzero digit in its place keeps the
// value on the same side of every halfway point.
constexpr int kMaxDigits = 11600;
// Decimal exponents (of the leading digit, plus one) beyond which the value
// is surely infinite, or surely below half the smallest subnormal.
constexpr long long kInfDecExp = 4933;
constexpr long long kZeroDecExp = -4951;
// Limbs for 5^16600 << 68 and for 11601 decimal digits, with room to spare.
constexpr int kLimbs = 640;

// The loops over all limbs run thousands of times for one long numeral, and
// a fuzzer learns nothing from their comparisons (every carry is taken and
// not taken): they go without its coverage instrumentation, which in the
// evaluator's fuzz target took half of all time. The sanitizers still
// check them.
#if defined(__clang__)
#define BORX_LIMB_LOOP __attribute__((no_sanitize("coverage")))
#else
#define BORX_LIMB_LOOP
#endif

class Big {
 public:
  void SetSmall(u64 v) noexcept {
    n_ = 0;
    if (v != 0) limb_[n_++] = v;
  }

  // this = this * m + a
  BORX_LIMB_LOOP void MulAdd(u64 m, u64 a) noexcept {
    u64 carry = a;
    for (int i = 0; i < n_; ++i) {
      const u128 p = static_cast<u128>(limb_[i]) * m + carry;
      limb_[i] = static_cast<u64>(p);
      carry = static_cast<u64>(p >> 64);
    }
    if (carry != 0) limb_[n_++] = carry;
  }

  BORX_LIMB_LOOP void MulPow5(long long e) noexcept {
    constexpr u64 k5pow27 = 7450580596923828125ULL;
    for (; e >= 27; e -= 27) MulAdd(k5pow27, 0);
    u64 r = 1;
    for (; e > 0; --e) r *= 5;
    if (r != 1) MulAdd(r, 0);
  }

  long long BitLength() const noexcept {
    if (n_ == 0) return 0;
    return 64LL * (n_ - 1) + (64 - __builtin_clzll(limb_[n_ - 1]));
  }

  BORX_LIMB_LOOP void ShiftLeft(long long bits) noexcept {
    if (n_ == 0 || bits == 0) return;
    const int words = static_cast<int>(bits / 64);
    const int b = static_cast<int>(bits % 64);
    if (b != 0) {
      u64 carry = 0;
      for (int i = 0; i < n_; ++i) {
        const u64 x = limb_[i];
        limb_[i] = (x << b) | carry;
        carry = x >> (64 - b);
      }
      if (carry != 0) limb_[n_++] = carry;
    }
    if (words != 0) {
      for (int i = n_ - 1; i >= 0; --i) limb_[i + words] = limb_[i];
      for (int i = 0; i < words; ++i) limb_[i] = 0;
      n_ += words;
    }
  }

  // Bits [from, from + count) as an integer, count <= 128.
  u128 Bits(long long from, int count) const noexcept {
    u128 r = 0;
    const long long w = from / 64;
    const int b = static_cast<int>(from % 64);
    // Three limbs cover 128 bits at any offset.
    for (int k = 2; k >= 0; --k) {
      const long long idx = w + k;
      const u64 limb = idx < n_ ? limb_[idx] : 0;
      if (k == 2) {
        r = b == 0 ? 0 : static_cast<u128>(limb) << (128 - b);
      } else if (k == 1) {
        r |= static_cast<u128>(limb) << (64 - b);
      } else {
        r |= static_cast<u128>(limb) >> b;
      }
    }
    if (count < 128) r &= (static_cast<u128>(1) << count) - 1;
    return r;
  }

  // Any bit below position i set?
  BORX_LIMB_LOOP bool AnyBelow(long long i) const noexcept {
    const long long w = i / 64;
    for (long long k = 0; k < w && k < n_; ++k)
      if (limb_[k] != 0) return true;
    if (w < n_ && (limb_[w] & ((u64{1} << (i % 64)) - 1)) != 0) return true;
    return false;
  }

  // this / d for a quotient below 2^128, by Knuth's algorithm D on 64-bit
  // limbs; rest tells whether the remainder is nonzero. Destroys this.
  u128 DivideSmallQuotient(const Big& d, bool& rest) noexcept {
    const int n = d.n_;
    if (n_ < n) {
      rest = n_ != 0;
      return 0;
    }
    const int s = __builtin_clzll(d.limb_[n - 1]);
    Big v = d;
    v.ShiftLeft(s);
    ShiftLeft(s);
    limb_[n_] = 0;         // the algorithm wants one more, zero, top limb
    const int m = n_ - n;  // quotient limbs 0..m; those above 1 are zero here
    u64* u = limb_;
    const u64* vv = v.limb_;
    u128 q = 0;
    if (n == 1) {
      u128 r = 0;
      for (int j = n_ - 1; j >= 0; --j) {
        const u128 cur = (r << 64) | u[j];
        const u64 qd = static_cast<u64>(cur / vv[0]);
        r = cur % vv[0];
        if (j <= 1) q |= static_cast<u128>(qd) << (64 * j);
      }
      rest = r != 0;
      return q;
    }
    for (int j = m; j >= 0; --j) {
      const u128 top = (static_cast<u128>(u[j + n]) << 64) | u[j + n - 1];
      u128 qhat = top / vv[n - 1];
      u128 rhat = top % vv[n - 1];
      while ((qhat >> 64) != 0 || qhat * vv[n - 2] > ((rhat << 64) | u[j + n - 2])) {
        --qhat;
        rhat += vv[n - 1];
        if ((rhat >> 64) != 0) break;
      }
      // u[j..j+n] -= qhat * v
      u64 borrow = 0;
      u64 carry = 0;
      for (int i = 0; i < n; ++i) {
        const u128 p = qhat * vv[i] + carry;
        carry = static_cast<u64>(p >> 64);
        const u64 lo = static_cast<u64>(p);
        const u64 t = u[i + j] - lo - borrow;
        borrow = (u[i + j] < lo || (u[i + j] == lo && borrow != 0)) ? 1 : 0;
        u[i + j] = t;
      }
      const u64 t = u[j + n] - carry - borrow;
      const bool negative = u[j + n] < carry || (u[j + n] == carry && borrow != 0);
      u[j + n] = t;
      if (negative) {
        --qhat;
        u64 c = 0;
        for (int i = 0; i < n; ++i) {
          const u128 sum = static_cast<u128>(u[i + j]) + vv[i] + c;
          u[i + j] = static_cast<u64>(sum);
          c = static_cast<u64>(sum >> 64);
        }
        u[j + n] += c;
      }
      if (j <= 1) q |= static_cast<u128>(static_cast<u64>(qhat)) << (64 * j);
    }
    rest = false;
    for (int i = 0; i < n; ++i)
      if (u[i] != 0) rest = true;
    return q;
  }

 private:
  u64 limb_[kLimbs];
  int n_ = 0;
};

// The parts of a numeral that matter for its value.
struct Decimal {
  std::string_view text;
  char separator = '.';
  std::size_t mantissaEnd = 0;  // end of digits and separator
  int digits = 0;               // significant digits (at most kMaxDigits + 1)
  std::size_t firstSig = 0;     // index of the first significant digit
  long long exp10 = 0;          // value = D * 10^exp10, D the significant digits
  u64 small = 0;                // D when digits <= 19
};

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Splits the text into digits and exponent; false for anything that is no
// numeral of the form numtext.hpp describes.
bool Scan(std::string_view s, char sep, Decimal& d) noexcept {
  d.text = s;
  d.separator = sep;
  const std::size_t n = s.size();
  std::size_t i = 0;
  bool anyDigit = false;
  bool seenSep = false;
  bool firstFound = false;
  long long afterSep = 0;       // digits after the separator
  long long trailingZeros = 0;  // zeros after the last nonzero digit
  long long sig = 0;            // digits from the first to the last nonzero one
  u64 small = 0;
  for (; i < n; ++i) {
    const char c = s[i];
    if (IsDigit(c)) {
      anyDigit = true;
      if (seenSep) ++afterSep;
      if (c == '0') {
        if (firstFound) ++trailingZeros;
        continue;
      }
      if (!firstFound) {
        firstFound = true;
        d.firstSig = i;
      }
      // Zeros between nonzero digits are significant.
      sig += trailingZeros + 1;
      if (sig <= 19) {
        for (long long z = 0; z < trailingZeros; ++z) small *= 10;
        small = small * 10 + static_cast<u64>(c - '0');
      }
      trailingZeros = 0;
    } else if (c == sep && !seenSep) {
      seenSep = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  d.mantissaEnd = i;
  long long e = 0;
  if (i < n) {
    if (s[i] != 'E' && s[i] != 'e') return false;
    ++i;
    if (i == n) return false;  // the exponent mark itself ends the text
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    for (; i < n; ++i) {
      if (!IsDigit(s[i])) return false;
      // Saturate: such an exponent gives infinity or zero anyway.
      if (e < 1000000000) e = e * 10 + (s[i] - '0');
    }
    if (neg) e = -e;
  }
  d.digits = sig > kMaxDigits + 1 ? kMaxDigits + 1 : static_cast<int>(sig);
  // Digits beyond kMaxDigits + 1 only move the exponent (DigitsToBig keeps
  // the first kMaxDigits and one nonzero digit).
  d.exp10 = e - afterSep + trailingZeros + (sig - d.digits);
  d.small = small;
  return true;
}

void Assemble(u64 mantissa, int field, long double& value) noexcept {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &mantissa, 8);
  const auto f = static_cast<std::uint16_t>(field);
  std::memcpy(bytes + 8, &f, 2);
  std::memcpy(&value, bytes, sizeof(long double));
}

void Infinity(long double& value) noexcept { Assemble(u64{1} << 63, 0x7fff, value); }

// Rounds (q + f) * 2^b to the extended format, where 0 <= f < 1 and f > 0
// exactly when sticky; q has at least 66 bits whenever sticky is set.
void RoundToExtended(u128 q, bool sticky, long long b, long double& value) noexcept {
  if (q == 0) {
    value = 0.0L;
    return;
  }
  const long long len =
      128 - (static_cast<u64>(q >> 64) != 0 ? __builtin_clzll(static_cast<u64>(q >> 64))
                                            : 64 + __builtin_clzll(static_cast<u64>(q)));
  const long long top = len - 1 + b;  // exponent of the leading bit
  long long unit = top - 63;          // exponent of the last mantissa bit
  if (unit < -16445) unit = -16445;
  const long long shift = unit - b;
  u64 mant;
  if (shift <= 0) {
    mant = static_cast<u64>(q << -shift);
  } else {
    bool half, rest;
    if (shift > len + 1) {
      mant = 0;
      half = false;
      rest = true;
    } else {
      mant = shift >= 128 ? 0 : static_cast<u64>(q >> shift);
      half = ((q >> (shift - 1)) & 1U) != 0;
      const u128 below = shift - 1 >= 128 ? q : (q & ((static_cast<u128>(1) << (shift - 1)) - 1));
      rest = below != 0 || sticky;
    }
    if (half && (rest || (mant & 1U) != 0)) {
      ++mant;
      if (mant == 0) {  // carried out of 64 bits
        mant = u64{1} << 63;
        ++unit;
      }
    }
  }
  if (mant == 0) {
    value = 0.0L;
    return;
  }
  const long long field = (mant >> 63) != 0 ? unit + 16446 : 0;
  if (field >= 0x7fff) {
    Infinity(value);
    return;
  }
  Assemble(mant, static_cast<int>(field), value);
}

// D, the significant digits (at most kMaxDigits, then a nonzero digit in
// place of the rest), as a big integer of d.digits decimal digits.
void DigitsToBig(const Decimal& d, Big& big) noexcept {
  big.SetSmall(0);
  const int take = d.digits > kMaxDigits ? kMaxDigits : d.digits;
  int used = 0;
  u64 chunk = 0;
  u64 scale = 1;
  for (std::size_t i = d.firstSig; used < take && i < d.mantissaEnd; ++i) {
    const char c = d.text[i];
    if (c == d.separator) continue;
    chunk = chunk * 10 + static_cast<u64>(c - '0');
    scale *= 10;
    ++used;
    if (scale == 10000000000000000000ULL) {
      big.MulAdd(scale, chunk);
      chunk = 0;
      scale = 1;
    }
  }
  if (d.digits > kMaxDigits) {  // a nonzero digit stands for the rest
    chunk = chunk * 10 + 1;
    scale *= 10;
  }
  if (scale != 1) big.MulAdd(scale, chunk);
}

void ConvertBig(const Decimal& d, long double& value) noexcept {
  Big num;
  DigitsToBig(d, num);
  // value = num * 10^e10
  const long long e10 = d.exp10;
  if (e10 >= 0) {
    num.MulPow5(e10);
    const long long len = num.BitLength();
    if (len <= 68) {
      RoundToExtended(num.Bits(0, 68), false, e10, value);
    } else {
      const long long drop = len - 68;
      RoundToExtended(num.Bits(drop, 68), num.AnyBelow(drop), e10 + drop, value);
    }
    return;
  }
  // value = num / (5^m * 2^m): an integer quotient of 67 or 68 bits.
  const long long m = -e10;
  Big den;
  den.SetSmall(1);
  den.MulPow5(m);
  const long long s = 67 + den.BitLength() - num.BitLength();
  if (s >= 0)
    num.ShiftLeft(s);
  else
    den.ShiftLeft(-s);
  bool rest = false;
  const u128 q = num.DivideSmallQuotient(den, rest);
  RoundToExtended(q, rest, -m - s, value);
}

constexpr long double kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                  1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L,
                                  1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// w * 10^e for w < 10^19 and |e| <= 27: both operands exact, so one rounding.
long double ScaleExact(u64 w, long long e) noexcept {
  // Below 2^63 the signed conversion needs no fix-up for the top bit.
  const long double x = w < (u64{1} << 63) ? static_cast<long double>(static_cast<std::int64_t>(w))
                                           : static_cast<long double>(w);
  return e >= 0 ? x * kPow10[e] : x / kPow10[-e];
}

// Eight digits at p, when there are, taken in at once as the digit loop
// would take them one by one: w = w * 10^8 + their value (modulo 2^64, as
// the loop's arithmetic wraps), nd counting those from the first nonzero
// digit of the numeral on; p moves past them.
[[gnu::always_inline]] inline void EightDigits(const char*& p, const char* last, u64& w,
                                               int& nd) noexcept {
  if (last - p < 8) return;
  u64 chunk;
  std::memcpy(&chunk, p, 8);
  // Every byte '0'..'9': its high nibble 3, and adding 6 keeps it there.
  constexpr u64 kHigh = 0xF0F0F0F0F0F0F0F0ULL, kThree = 0x3030303030303030ULL;
  if ((chunk & kHigh) != kThree || ((chunk + 0x0606060606060606ULL) & kHigh) != kThree) return;
  const u64 d = chunk - kThree;  // digit values, the first in the lowest byte
  if (w != 0) {
    nd += 8;
  } else if (d != 0) {
    nd += 8 - __builtin_ctzll(d) / 8;
  }
  // Pairs, quadruples, then the eight (the first digit the most significant).
  u64 v = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFULL;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
  w = w * 100000000 + v;
  p += 8;
}

// The common numeral at the front of [p, last) in one lean pass: at most 19
// digits from the first nonzero one on, an exponent of at most 4 digits (a
// fifth is no longer the numeral's), a decimal exponent within +-27. Its
// value is w * 10^e; stop is where the numeral ends. False when it is
// anything else, and for an exponent mark followed by neither a sign nor a
// digit (the general path decides).
[[gnu::always_inline]] inline bool ScanShortPrefix(const char* p, const char* const last, char sep,
                                                   u64& w, long long& e,
                                                   const char*& stop) noexcept {
  w = 0;
  int nd = 0;
  long long frac = 0;
  const char* const start = p;
  EightDigits(p, last, w, nd);
  while (p < last && IsDigit(*p)) {
    w = w * 10 + static_cast<u64>(*p++ - '0');
    nd += w != 0;
  }
  if (p < last && *p == sep) {
    const char* const f = ++p;
    EightDigits(p, last, w, nd);
    while (p < last && IsDigit(*p)) {
      w = w * 10 + static_cast<u64>(*p++ - '0');
      nd += w != 0;
    }
    frac = p - f;
    if (p - start == 1) return false;  // the separator alone
  } else if (p == start) {
    return false;
  }
  if (nd > 19) return false;
  e = 0;
  if (p < last && (*p | 0x20) == 'e') {
    if (++p == last) return false;
    const bool neg = *p == '-';
    if (*p == '+' || *p == '-')
      ++p;
    else if (!IsDigit(*p))
      return false;
    const char* const ds = p;
    while (p < last && IsDigit(*p) && p - ds < 4) e = e * 10 + (*p++ - '0');
    if (neg) e = -e;
  }
  e -= frac;
  if (e < -27 || e > 27) return false;
  stop = p;
  return true;
}

bool ConvertShortPrefix(const char* p, const char* const last, char sep, long double& value,
                        const char*& stop) noexcept {
  u64 w;
  long long e;
  if (!ScanShortPrefix(p, last, sep, w, e, stop)) return false;
  value = ScaleExact(w, e);
  return true;
}

// 10^k, k = 0..27, as R = ceil(2^Shift / 10^k) with 2^127 <= R < 2^128.
struct Reciprocal {
  u64 Hi, Lo;
  int Shift;
};

constexpr Reciprocal MakeReciprocal(int k) {
  u128 d = 1;
  for (int i = 0; i < k; ++i) d *= 10;
  if (k == 0) return {u64{1} << 63, 0, 127};
  int bits = 0;
  for (u128 t = d; t != 0; t >>= 1) ++bits;
  const int shift = 127 + bits;
  // Long division of 2^shift by d, one bit at a time; 10^k is no power of
  // two, so the quotient is rounded up.
  u128 r = 0, q = 0;
  for (int i = shift; i >= 0; --i) {
    r = r * 2 + (i == shift ? 1 : 0);
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  ++q;
  return {static_cast<u64>(q >> 64), static_cast<u64>(q), shift};
}

constexpr auto kReciprocals = [] {
  std::array<Reciprocal, 28> t{};
  for (int k = 0; k < 28; ++k) t[static_cast<std::size_t>(k)] = MakeReciprocal(k);
  return t;
}();

// w / 10^k rounded to the extended format and that rounded to a double, as
// ScaleExact and the conversion to double give it, in integer arithmetic:
// the quotient's top 128 bits from one 64 x 128-bit product, within 1 of
// the truth. False when they lie too near the halfway point of the first
// rounding to tell it.
[[gnu::always_inline]] inline bool QuotientToDouble(u64 w, int k, double& out) noexcept {
  if (w == 0) {
    out = 0.0;
    return true;
  }
  const Reciprocal& rc = kReciprocals[static_cast<std::size_t>(k)];
  const int lz = __builtin_clzll(w);
  const u64 wn = w << lz;
  const u128 low = static_cast<u128>(wn) * rc.Lo;
  const u128 q = static_cast<u128>(wn) * rc.Hi + (low >> 64);  // >= 2^126
  // Branch-free: the bits of the numerals are random, and a branch on
  // them would be mispredicted half of the time.
  const auto top = static_cast<int>(q >> 127);
  const u128 qn = q << (1 - top);  // bit 127 set; the error is now within 2
  u64 mant = static_cast<u64>(qn >> 64);
  const u64 below = static_cast<u64>(qn);
  constexpr u64 kHalf = u64{1} << 63;
  if (below - (kHalf - 4) <= 8) return false;
  // The value is mant * 2^unit.
  int unit = 127 + top - rc.Shift - lz;
  mant += below > kHalf;
  const u64 carried = mant == 0;  // out of 64 bits: 2^64 is 2^63 * 2
  mant |= carried << 63;
  unit += static_cast<int>(carried);
  // To 53 bits, ties to even: the extended value is exact here.
  u64 m53 = mant >> 11;
  const u64 rest = mant & 0x7FF;
  m53 += static_cast<u64>(rest > 0x400) | (static_cast<u64>(rest == 0x400) & m53);
  const u64 over = m53 >> 53;
  m53 >>= over;
  unit += 11 + static_cast<int>(over);
  // m53 * 2^unit, m53 in [2^52, 2^53): a normal double for every such
  // numeral (1e-27 .. 1e19).
  const u64 bits = (static_cast<u64>(unit + 52 + 1023) << 52) | (m53 & ((u64{1} << 52) - 1));
  std::memcpy(&out, &bits, 8);
  return true;
}

// The same for a whole text.
bool ConvertShort(std::string_view s, char sep, long double& value) noexcept {
  const char* stop = nullptr;
  return ConvertShortPrefix(s.data(), s.data() + s.size(), sep, value, stop) &&
         stop == s.data() + s.size();
}

}  // namespace

NumeralResult ReadNumeral(const char* first, const char* last, char decimalSeparator,
                          long double& value) noexcept {
  // The common numeral is scanned and converted in one pass; the rest is
  // scanned first, then converted by the general path.
  if (const char* stop; ConvertShortPrefix(first, last, decimalSeparator, value, stop))
    return {stop, true};
  const char* p = first;
  bool seenSeparator = false;
  while (p < last) {
    if (IsDigit(*p)) {
      ++p;
    } else if (*p == decimalSeparator && !seenSeparator) {
      seenSeparator = true;
      ++p;
    } else {
      break;
    }
  }
  if (p - first == 1 && seenSeparator) return {p, false};
  if (p < last && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < last && (*p == '+' || *p == '-')) ++p;
    for (int k = 0; k < 4 && p < last && IsDigit(*p); ++k) ++p;
  }
  // The conversion takes the text as it stands: a leading separator reads
  // as "0" before it, and 'e' as 'E'.
  const bool ok = TextToExtended(std::string_view(first, static_cast<std::size_t>(p - first)),
                                 decimalSeparator, value);
  return {p, ok};
}

bool ReadShortNumeralAsDouble(const char* first, const char* last, char decimalSeparator,
                              double& value, const char*& stop) noexcept {
  u64 w;
  long long e;
  if (!ScanShortPrefix(first, last, decimalSeparator, w, e, stop) || e > 0) return false;
  return QuotientToDouble(w, static_cast<int>(-e), value);
}

bool TextToExtended(std::string_view text, char decimalSeparator, long double& value) noexcept {
  if (ConvertShort(text, decimalSeparator, value)) return true;
  Decimal d;
  if (!Scan(text, decimalSeparator, d)) return false;
  if (d.digits == 0) {
    value = 0.0L;
    return true;
  }
  if (d.digits <= 19 && d.exp10 >= -27 && d.exp10 <= 27) {
    value = ScaleExact(d.small, d.exp10);
    return true;
  }
  const long long lead = d.exp10 + d.digits;  // value in [10^(lead-1), 10^lead)
  if (lead > kInfDecExp) {
    Infinity(value);
    return true;
  }
  if (lead <= kZeroDecExp) {
    value = 0.0L;
    return true;
  }
  ConvertBig(d, value);
  return true;
}

}  // namespace borx
