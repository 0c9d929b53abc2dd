/*
 * Checks that StrToInt takes an optional sign and decimal digits over the full int range, and
 * refuses anything else.
 */
#include "platform/numtext.hpp"

#include <climits>

#include "platform/errors.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

TEST(StrToInt, AcceptsSignAndDecimalDigits) {
  const struct {
    const char* text;
    int value;
  } ok[] = {{"0", 0},
            {"42", 42},
            {"-42", -42},
            {"+7", 7},
            {"007", 7},
            {"2147483647", INT_MAX},
            {"-2147483648", INT_MIN}};
  for (const auto& c : ok) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseWithItsMessage) {
  for (const char* bad : {"", "abc", "-", "+", "1.5", "1e3", " 1", "1 ", "2147483648",
                          "-2147483649", "0x10", "99999999999999999999"}) {
    // The message quotes the input as given, so spaces and an empty text stay visible. 2147483648
    // is one past INT_MAX and gets the same error as text without digits.
    EXPECT_THROW_MSG(StrToInt(bad), ConversionError,
                     std::string("\"") + bad + "\" is an invalid integer");
  }
}

}  // namespace
}  // namespace borx
