/*
 * Holds the helpers that turn text into numbers and numbers into text, along with 16-bit rounding,
 * colour packing, floor and the random sequence, to worked results. The tables of parse cases run
 * through one parameterised check, while the other tests loop over values or call a helper
 * directly. Many inputs sit at a limit, where a result rounds, clamps, falls to zero or throws
 * OverflowError. Each UniformRandom is made afresh, so no test depends on another's draws.
 */
#include "platform/value_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "platform/uniform_random.h"

namespace morvesta {
namespace {

struct ParseCase {
  std::string text;
  double value;
};

// The text as it reads in a test's name, with the characters of the General
// Punctuation block and those just below the byte-order mark, which show as
// nothing or as a blank, spelled out: '<U+FEFF>5'.
std::string Visible(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte such as 0xE2 converts to 0xFFFFFFE2; the mask brings it back to
    // 0..255 for the comparisons and shifts below.
    const auto b = [&](std::size_t k) { return static_cast<unsigned>(text[k]) & 0xFF; };
    // Bytes 1110xxxx lead a three-byte UTF-8 sequence. The length check keeps both following reads
    // inside the text, so a cut-off sequence is copied as it stands.
    if ((b(i) & 0xF0) == 0xE0 && i + 2 < text.size()) {
      // The bytes EF BB BF, for one, give 0xF000 | 0xEC0 | 0x3F = 0xFEFF.
      const unsigned cp = (b(i) & 0x0F) << 12 | (b(i + 1) & 0x3F) << 6 | (b(i + 2) & 0x3F);
      if ((cp >= 0x2000 && cp <= 0x206F) || (cp >= 0xFEF0 && cp <= 0xFEFF)) {
        char spelled[16];
        std::snprintf(spelled, sizeof spelled, "<U+%04X>", cp);
        out += spelled;
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in ParseCase's namespace;
// without it a failing parameter would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << "'" << Visible(c.text) << "'";
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(ParseLeadingNumber(GetParam().text), GetParam().value)
      << "text: '" << Visible(GetParam().text) << "'";
}

INSTANTIATE_TEST_SUITE_P(NoNumber, ParseTest,
                         ::testing::Values(ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{"-", 0},
                                           ParseCase{"+", 0}, ParseCase{".", 0}, ParseCase{"e5", 0},
                                           ParseCase{"枚", 0}));
// Blanks are skipped even between digits, so "1 2x" is 12 and not 1. The literal with E3 80 80,
// the ideographic space, is split because a hex escape would take the following 7 as one more of
// its digits.
INSTANTIATE_TEST_SUITE_P(BlanksAndStops, ParseTest,
                         ::testing::Values(ParseCase{"1 2x", 12}, ParseCase{" 100", 100},
                                           ParseCase{"1 00", 100}, ParseCase{"12abc", 12},
                                           ParseCase{"\t1\n2\r3", 123},
                                           ParseCase{"\xE3\x80\x80"
                                                     "7",
                                                     7},
                                           ParseCase{"7枚", 7}));
// The second stop in "1.2.3" ends the number at 1.2; the second sign in "--5" comes before any
// digit, which leaves 0.
INSTANTIATE_TEST_SUITE_P(SignsAndFractions, ParseTest,
                         ::testing::Values(ParseCase{"-5", -5}, ParseCase{"- 5", -5},
                                           ParseCase{"+7", 7}, ParseCase{"2.5", 2.5},
                                           ParseCase{".5", 0.5}, ParseCase{"5.", 5},
                                           ParseCase{"1,5", 1}, ParseCase{"1.2.3", 1.2},
                                           ParseCase{"--5", 0}));
// "&H1f" is 1 * 16 + 15 = 31. "&HFFFF" stays 65535 rather than wrapping to -1 as a signed 16-bit
// value would.
INSTANTIATE_TEST_SUITE_P(HexAndOctal, ParseTest,
                         ::testing::Values(ParseCase{"&H10", 16}, ParseCase{"&h1f", 31},
                                           ParseCase{"&O17", 15}, ParseCase{"&o7", 7},
                                           ParseCase{"&H", 0}, ParseCase{"&Hzz", 0},
                                           ParseCase{"&O8", 0}, ParseCase{"&HFFFF", 65535},
                                           ParseCase{"& H 1 0", 16}));
// An exponent without digits is dropped and the number before it kept. Results too small for a
// double become 0 without an error, unlike those too large.
INSTANTIATE_TEST_SUITE_P(Exponents, ParseTest,
                         ::testing::Values(ParseCase{"1e3", 1000}, ParseCase{"2.5E-1", 0.25},
                                           ParseCase{"1e", 1}, ParseCase{"1e+", 1},
                                           ParseCase{"1e-400", 0}, ParseCase{"-1e-400", 0},
                                           // about 1e-391
                                           ParseCase{"0." + std::string(400, '0') + "1e10", 0}));
INSTANTIATE_TEST_SUITE_P(FullWidth, ParseTest,
                         ::testing::Values(ParseCase{"１００", 100}, ParseCase{"３．５", 3.5},
                                           ParseCase{"－２", -2}, ParseCase{"＋４", 4},
                                           ParseCase{"１\xE3\x80\x80"
                                                     "２",
                                                     12}));

// Pasted from a web page or a document, a number may carry format
// characters that no box shows: each is skipped as a blank is, and its
// neighbours just outside those ranges still end the number.
INSTANTIATE_TEST_SUITE_P(
    InvisibleFormatCharacters, ParseTest,
    ::testing::Values(ParseCase{"\uFEFF5", 5}, ParseCase{"5\u200F", 5}, ParseCase{"1\u200B2", 12},
                      ParseCase{"1\u200C2", 12}, ParseCase{"1\u200D2", 12}, ParseCase{"\u200E7", 7},
                      ParseCase{"\u202A-3\u202C", -3}, ParseCase{"\u202B4\u202E", 4},
                      ParseCase{"\u20606\u2064", 6}, ParseCase{"\u2066-2.5\u2069", -2.5},
                      ParseCase{"&\u2060H1\uFEFF0", 16}, ParseCase{"\uFEFF\uFF15", 5},
                      ParseCase{"\u200B\u200B", 0},
                      // blanks of other kinds, and other marks
                      ParseCase{"1\u200A2", 1}, ParseCase{"1\u20102", 1}, ParseCase{"1\u20292", 1},
                      ParseCase{"1\u202F2", 1}, ParseCase{"1\u205F2", 1}, ParseCase{"1\u20652", 1},
                      ParseCase{"1\uFEFE2", 1}));

TEST(Parse, NumberBeyondDoubleIsAnOverflow) {
  EXPECT_THROW(ParseLeadingNumber("1e400"), OverflowError);
  EXPECT_THROW(ParseLeadingNumber("-1e400"), OverflowError);
  EXPECT_THROW(ParseLeadingNumber("&H" + std::string(300, 'F')), OverflowError);
  EXPECT_THROW(ParseLeadingNumber(std::string(400, '9')), OverflowError);
  EXPECT_THROW(ParseLeadingNumber("0." + std::string(400, '0') + "1e800"), OverflowError);
}

// Two million zeros and an exponent that outweighs them: about 1e-400, so
// 0, and about 1e399, so an overflow.
TEST(Parse, LongExponentOutweighsLongDigits) {
  const std::string zeros(2'000'000, '0');
  // Taken alone, the digits would be 1e2000000 and overflow; the exponent must be counted in
  // before the size is judged.
  EXPECT_EQ(ParseLeadingNumber("1" + zeros + "e-2000400"), 0);
  EXPECT_THROW(ParseLeadingNumber("0." + zeros + "1e2000400"), OverflowError);
}

TEST(Parse, MalformedUtf8EndsTheNumber) {
  EXPECT_DOUBLE_EQ(ParseLeadingNumber("12\xFF"
                                      "3"),
                   12);
  EXPECT_DOUBLE_EQ(ParseLeadingNumber("4\xE3\x80"), 4);  // cut-off sequence
  // Longer forms than UTF-8 allows of "1", a blank and "１", a surrogate,
  // and a code point beyond U+10FFFF: each ends the number, as malformed.
  EXPECT_DOUBLE_EQ(ParseLeadingNumber("5\xC0\xB1"), 5);
  // Decoded loosely, E0 80 A0 would be U+0020 and be skipped as a blank, giving 67.
  EXPECT_DOUBLE_EQ(ParseLeadingNumber("6\xE0\x80\xA0"
                                      "7"),
                   6);
  // Decoded loosely, F0 8F BC 91 would be U+FF11, the full-width 1, giving 81.
  EXPECT_DOUBLE_EQ(ParseLeadingNumber("8\xF0\x8F\xBC\x91"), 8);
  EXPECT_DOUBLE_EQ(ParseLeadingNumber("9\xED\xA0\x80"
                                      "1"),
                   9);
  EXPECT_DOUBLE_EQ(ParseLeadingNumber("3\xF4\x90\x80\x80"
                                      "1"),
                   3);
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. So -32768.5 rounds to -32768 and
// still fits.
TEST(RoundTo16, NearestWithHalvesToEven) {
  const struct {
    double in;
    std::int16_t out;
  } cases[] = {{1.5, 2},         {2.5, 2},           {3.5, 4},        {-2.5, -2},
               {0.5, 0},         {2.6, 3},           {-0.4, 0},       {-1.5, -2},
               {32767.4, 32767}, {-32768.5, -32768}, {-32768, -32768}};
  for (const auto& c : cases) EXPECT_EQ(RoundTo16(c.in), c.out) << c.in;
}

// It is the rounded value that must fit: 32767.5 goes to the even 32768 and -32768.6 to -32769,
// both one step outside. NaN compares false with any bound, so it needs a check that accepts only
// what is inside.
TEST(RoundTo16, OutsideSixteenBitsIsAnOverflow) {
  for (double v :
       {32767.5, 40000.0, -32769.0, -32768.6, 65535.0, 1e300,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(RoundTo16(v), OverflowError) << v;
  }
}

TEST(NumberTexts, PlainAndSignBlank) {
  const struct {
    std::int16_t v;
    const char* plain;
    const char* signBlank;
  } cases[] = {{0, "0", " 0"},
               {1, "1", " 1"},
               {7, "7", " 7"},
               {100, "100", " 100"},
               {32767, "32767", " 32767"},
               {-3, "-3", "-3"},
               {-32768, "-32768", "-32768"}};
  for (const auto& c : cases) {
    EXPECT_EQ(PlainIntText(c.v), c.plain);
    EXPECT_EQ(SignBlankText(c.v), c.signBlank);
  }
}

// Halves go away from zero, so 0.125 gives 0.13. As a float, 1 / 200.0f lies just below 0.005 and
// must still read 0.01, so rounding its exact value would not do. A result of zero carries no
// minus sign.
TEST(FormatHundredths, ReadsAsATeacherWould) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{0.0f, "0.00"},     {1 / 100.0f, "0.01"},  {1 / 3.0f, "0.33"},
               {2 / 3.0f, "0.67"}, {1.0f, "1.00"},        {1 / 8.0f, "0.13"},
               {3 / 8.0f, "0.38"}, {29 / 200.0f, "0.15"}, {1 / 200.0f, "0.01"},
               {0.995f, "1.00"},   {12.5f, "12.50"},      {99.999f, "100.00"},
               {-0.125f, "-0.13"}, {-0.001f, "0.00"},     {1e-30f, "0.00"}};
  for (const auto& c : cases) EXPECT_EQ(FormatHundredths(c.v), c.text) << c.v;
}

// Every share a run of up to 400 trials can show, against exact rational
// rounding of k/n to hundredths with halves away from zero.
TEST(FormatHundredths, MatchesExactRoundingOfEveryShare) {
  for (int n = 1; n <= 400; ++n) {
    for (int k = 0; k <= n; ++k) {
      // This is floor(100k/n + 1/2) in whole numbers, free of rounding error: 1/8 gives (200 + 8)
      // / 16 = 13, so "0.13".
      const int hundredths = (200 * k + n) / (2 * n);
      char expected[16];
      std::snprintf(expected, sizeof expected, "%d.%02d", hundredths / 100, hundredths % 100);
      const float f = static_cast<float>(k) / static_cast<float>(n);
      ASSERT_EQ(FormatHundredths(f), expected) << k << "/" << n;
    }
  }
}

// The first component goes to the lowest byte. 256 clamps to 255; masking it to 8 bits would give
// 0 and so 0x606000.
TEST(ComposeColour, ClampsEachComponent) {
  EXPECT_EQ(ComposeColour(256, 96, 96), 0x6060FFu);
  EXPECT_EQ(ComposeColour(0, 0, 0), 0u);
  EXPECT_EQ(ComposeColour(255, 255, 255), 0xFFFFFFu);
  EXPECT_EQ(ComposeColour(-5, 300, 1), 0x01FF00u);
}

// 0.99999994f is the largest float below 1 and 1.99999988f is twice it, so doubling a draw from 0
// up to 1 gives face 0 or 1. Negatives go down, not towards zero.
TEST(Floor, OfTwiceARandomNumberIsAFace) {
  EXPECT_EQ(Floor(1.99999988f), 1.0f);
  EXPECT_EQ(Floor(0.99999994f), 0.0f);
  EXPECT_EQ(Floor(-0.5f), -1.0f);
}

// The sequence of every program start; a change here changes every run a
// class has ever seen, so it is pinned.
TEST(UniformRandom, FirstTenNumbersArePinned) {
  // Hexadecimal literals state each float to its last bit, which the exact comparison below needs;
  // the first is about 0.8147.
  const float expected[] = {0x1.a12376p-1f, 0x1.1574fp-3f,  0x1.cfc3f4p-1f, 0x1.ab863ep-1f,
                            0x1.0411a8p-3f, 0x1.f00f6ep-1f, 0x1.d3a6p-1f,   0x1.c4ad78p-3f,
                            0x1.43c496p-1f, 0x1.3b9024p-2f};
  UniformRandom random;
  for (float e : expected) EXPECT_EQ(random.Next(), e);
}

TEST(UniformRandom, StaysBelowOne) {
  UniformRandom random;
  float largest = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const float u = random.Next();
    ASSERT_GE(u, 0.0f);
    largest = std::max(largest, u);
  }
  EXPECT_LT(largest, 1.0f);
  // Without this lower limit, a generator that kept returning 0 would pass.
  EXPECT_GT(largest, 0.9999f);
}

}  // namespace
}  // namespace morvesta
