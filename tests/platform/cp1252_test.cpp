/*
 * Checks both directions of the conversion between UTF-8 and Windows-1252: the mapping loses no
 * byte on the way to UTF-8 and back, and text with no Windows-1252 form turns into question marks.
 */
#include "platform/cp1252.hpp"

#include "tests/testutil.hpp"

namespace borx {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownCharacters) {
  EXPECT_EQ(W("Leí"), std::string("Le\xED"));
  EXPECT_EQ(W("°C"), std::string("\xB0"
                                 "C"));
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "€");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");  // undefined byte: its C1 code point
  EXPECT_EQ(Cp1252ToUtf8("m\xEDnimo"), "mínimo");
  EXPECT_EQ(Utf8ToCp1252("€"), "\x80");
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("日"), "?");
  // A lead byte with nothing after it counts as one bad character, so one question mark follows
  // the a.
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");
  EXPECT_EQ(Utf8ToCp1252("\xFF"
                         "b"),
            "?b");
}

}  // namespace
}  // namespace borx
