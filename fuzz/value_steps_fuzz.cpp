// Fuzz target for the two boxes' texts. Whatever a user types or pastes goes
// through the leading-number parse and the 16-bit rounding, and the shares
// come back as "#0.00" texts. Each step is held to an oracle of its own
// rather than to a restatement of its code:
//  - the parse to strtod, on the plain decimal number that the documented
//    rules (blanks and invisible format characters anywhere, full-width
//    digits, signs and point, strict UTF-8) make of the input, and "&H"/"&O" forms to strtold's
//    reading of the same digits;
//  - the rounding to the FPU's own halves-to-even (nearbyint), whatever
//    rounding mode the FPU is in when RoundTo16 runs;
//  - "#0.00" of every share k/n the window can show to exact rational
//    rounding to hundredths, halves away from zero; of any float, to the
//    shape digits "." two digits, within half a hundredth of the value;
//  - the parse of the input repeated to 100 kB to a small CPU-time budget,
//    which a parse that is worse than linear would exceed many times over.
// A failure prints what disagreed and aborts, which libFuzzer reports as a
// crash and keeps the input of.

#include <fuzzer/FuzzedDataProvider.h>
#include <time.h>

#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/overflow.h"
#include "platform/value_steps.h"

namespace morvesta {
namespace {

// The length the input is repeated to, and the CPU time its parse may take
// there: ten times the longest that the parse has taken, under the
// sanitizers and libFuzzer's instrumentation, for any input so far. A
// quadratic parse would take seconds.
constexpr std::size_t kLongInput = 100 * 1024;
constexpr double kLongInputBudgetSeconds = 0.2;

std::string Shown(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < 300; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (out.size() >= 300) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

[[noreturn]] void Fail(std::string_view input, const std::string& what) {
  std::fprintf(stderr, "value_steps_fuzz: %s\n  input: \"%s\"\n", what.c_str(),
               Shown(input).c_str());
  std::abort();
}

std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%a)", v, v);
  return text;
}

// ---- The parse ----------------------------------------------------------

// One well-formed UTF-8 sequence at `pos`, after Unicode's table of
// well-formed byte sequences (no overlong forms, no surrogates, nothing
// above U+10FFFF): its code point and length, or a length of 0.
struct Decoded {
  char32_t cp;
  std::size_t length;
};

Decoded DecodeStrict(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) -> unsigned {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0x100;
  };
  const unsigned lead = at(pos);
  if (lead < 0x80) return {lead, 1};
  struct Row {
    unsigned firstLead, lastLead, secondLow, secondHigh;
    std::size_t length;
  };
  static constexpr Row kRows[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  for (const Row& row : kRows) {
    if (lead < row.firstLead || lead > row.lastLead) continue;
    char32_t cp = lead & (0xFFu >> (row.length + 1));
    for (std::size_t i = 1; i < row.length; ++i) {
      const unsigned b = at(pos + i);
      const unsigned low = i == 1 ? row.secondLow : 0x80;
      const unsigned high = i == 1 ? row.secondHigh : 0xBF;
      if (b < low || b > high) return {0, 0};
      cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, row.length};
  }
  return {0, 0};
}

// The format characters that the parse skips as it skips blanks, as
// Unicode lists them (general category Cf): the byte-order mark, the
// zero-width space, joiners and directional marks, the embeddings and
// overrides, the word joiner and invisible operators, and the isolates.
struct Range {
  char32_t first, last;
};
constexpr Range kSkippedFormat[] = {
    {0xFEFF, 0xFEFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x2069},
};

bool SkippedFormat(char32_t cp) {
  for (const Range& r : kSkippedFormat) {
    if (cp >= r.first && cp <= r.last) return true;
  }
  return false;
}

// The input as the parse's documented rules read it: blanks (space, tab,
// line breaks, the ideographic space) and the format characters above
// dropped wherever they stand, the full-width digits, plus, minus and point
// taken as ASCII. It ends at the first character that no number can
// contain: anything else outside ASCII, or bytes that are not UTF-8.
std::string ReferenceText(std::string_view input) {
  std::string out;
  for (std::size_t pos = 0; pos < input.size();) {
    const Decoded d = DecodeStrict(input, pos);
    if (d.length == 0) break;
    pos += d.length;
    if (d.cp == U' ' || d.cp == U'\t' || d.cp == U'\n' || d.cp == U'\r' || d.cp == U'\u3000' ||
        SkippedFormat(d.cp)) {
      continue;
    }
    if (d.cp >= U'０' && d.cp <= U'９') {
      out += static_cast<char>('0' + (d.cp - U'０'));
    } else if (d.cp == U'＋') {
      out += '+';
    } else if (d.cp == U'－') {
      out += '-';
    } else if (d.cp == U'．') {
      out += '.';
    } else if (d.cp < 0x80) {
      out += static_cast<char>(d.cp);
    } else {
      break;
    }
  }
  return out;
}

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The longest start of `s` that is a decimal number in the parse's grammar:
// a sign, digits with at most one point among or after them and at least
// one digit in all, then an exponent only if it has digits. Empty if none.
std::string DecimalPrefix(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < s.size() && IsDecimalDigit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDecimalDigit(s[i]); ++i) ++digits;
  }
  if (digits == 0) return {};
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDecimalDigit(s[j])) {
      while (j < s.size() && IsDecimalDigit(s[j])) ++j;
      i = j;
    }
  }
  return s.substr(0, i);
}

// The same digits in hexadecimal, for strtold: octal ones regrouped by bits.
std::string HexDigits(const std::string& digits, int radix) {
  if (radix == 16) return digits;
  std::string bits;
  for (char c : digits) {
    const int d = c - '0';
    bits += (d & 4) ? '1' : '0';
    bits += (d & 2) ? '1' : '0';
    bits += (d & 1) ? '1' : '0';
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                       (bits[i + 3] - '0');
    hex += "0123456789abcdef"[nibble];
  }
  return hex;
}

// What the parse gave: a value, or the overflow.
struct Outcome {
  bool overflow = false;
  double value = 0;
};

Outcome Parse(std::string_view input) {
  try {
    const double value = ParseLeadingNumber(input);
    if (!std::isfinite(value)) Fail(input, "the parse gave " + Number(value));
    return {false, value};
  } catch (const OverflowError&) {
    return {true, 0};
  }
}

// "&H" and "&O" forms: strtold reads the same digits exactly while they fit
// its 64 bits. Up to 53 significant bits the parse must give that value
// exactly; beyond, within a relative 1e-12 (it need not round correctly),
// with the overflow where the value is beyond a double's range.
void CheckRadix(std::string_view input, const std::string& s, const Outcome& got) {
  const int radix = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
  std::size_t end = 2;
  while (end < s.size() && (radix == 16 ? std::isxdigit(static_cast<unsigned char>(s[end])) != 0
                                        : (s[end] >= '0' && s[end] <= '7'))) {
    ++end;
  }
  std::string digits = s.substr(2, end - 2);
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty()) {
    if (got.overflow || got.value != 0) Fail(input, "no radix digits, yet " + Number(got.value));
    return;
  }
  const std::string hex = "0x" + HexDigits(digits, radix);
  const long double exact = std::strtold(hex.c_str(), nullptr);
  const std::size_t bits =
      digits.size() * (radix == 16 ? 4 : 3);  // an upper bound on the significant bits
  const long double top = std::ldexp(1.0L, 1024);
  const long double tolerance = 1e-12L;
  if (bits <= 53) {
    if (got.overflow || got.value != static_cast<double>(exact)) {
      Fail(input,
           "radix value " + Number(got.value) + ", expected " + Number(static_cast<double>(exact)));
    }
    return;
  }
  if (got.overflow) {
    if (exact < top * (1 - tolerance)) {
      Fail(input, "radix overflow for " + Number(static_cast<double>(exact)));
    }
    return;
  }
  if (exact > top * (1 + tolerance)) Fail(input, "no overflow for a radix value above 2^1024");
  const long double error = std::fabs(static_cast<long double>(got.value) - exact);
  if (error > exact * tolerance) {
    Fail(input, "radix value " + Number(got.value) + ", expected about " +
                    Number(static_cast<double>(exact)));
  }
}

// The parse agrees with strtod on the decimal number at the start of the
// reference text: the same double, or the overflow where strtod gives an
// infinity (too small to tell from zero is zero for both).
void CheckParse(std::string_view input, const Outcome& got) {
  const std::string s = ReferenceText(input);
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    CheckRadix(input, s, got);
    return;
  }
  const std::string number = DecimalPrefix(s);
  double expected = 0;
  if (!number.empty()) {
    char* end = nullptr;
    expected = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) Fail(input, "strtod stopped early: " + number);
  }
  if (std::isinf(expected)) {
    if (!got.overflow) Fail(input, "no overflow; strtod gives " + Number(expected));
  } else if (got.overflow || got.value != expected) {
    Fail(input, (got.overflow ? std::string("overflow") : Number(got.value)) + ", strtod gives " +
                    Number(expected) + " for \"" + Shown(number) + "\"");
  }
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The input repeated to 100 kB parses within the budget, and still right.
void CheckLongInput(std::string_view input) {
  if (input.empty()) return;
  std::string text;
  text.reserve(kLongInput + input.size());
  while (text.size() < kLongInput) text += input;
  text.resize(kLongInput);
  const double start = ThreadSeconds();
  const Outcome got = Parse(text);
  const double seconds = ThreadSeconds() - start;
  if (seconds > kLongInputBudgetSeconds) {
    Fail(input, "repeated to 100 kB, the parse took " + std::to_string(seconds) + " s");
  }
  CheckParse(text, got);
}

// ---- The rounding -------------------------------------------------------

constexpr int kRoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// RoundTo16 under the FPU rounding mode `mode` agrees with nearbyint in the
// default mode (halves to even) and overflows exactly when that integer
// lies outside -32768..32767, or the value is not finite.
void CheckRounding(std::string_view input, double v, int mode) {
  std::optional<std::int16_t> expected;
  if (std::isfinite(v)) {
    const double r = std::nearbyint(v);
    if (r >= -32768.0 && r <= 32767.0) expected = static_cast<std::int16_t>(r);
  }
  std::optional<std::int16_t> got;
  std::fesetround(mode);
  try {
    got = RoundTo16(v);
  } catch (const OverflowError&) {
  }
  std::fesetround(FE_TONEAREST);
  if (got != expected) {
    Fail(input, "RoundTo16(" + Number(v) + ") in rounding mode " + std::to_string(mode) + " gave " +
                    (got ? std::to_string(*got) : "overflow") + ", expected " +
                    (expected ? std::to_string(*expected) : "overflow"));
  }
}

// A value close to the 16-bit range or to 0, at or beside a half.
double NearTheRange(FuzzedDataProvider& bytes) {
  const bool negative = bytes.ConsumeBool();
  const int whole = bytes.ConsumeIntegralInRange<int>(0, 32770);
  double fraction = 0;
  switch (bytes.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: fraction = 0.5; break;
    case 1: fraction = std::nextafter(0.5, 0.0); break;
    case 2: fraction = std::nextafter(0.5, 1.0); break;
    case 3: fraction = bytes.ConsumeIntegral<std::uint16_t>() / 65536.0; break;
    default: fraction = 0; break;
  }
  return negative ? -(whole + fraction) : whole + fraction;
}

// ---- The texts ----------------------------------------------------------

// "#0.00" of the share k/n, as the window computes it (float division), is
// k/n rounded exactly to hundredths, halves away from zero: 1/8 is "0.13".
void CheckShare(std::string_view input, int k, int n) {
  const float share = static_cast<float>(k) / static_cast<float>(n);
  // (100 k / n) rounded half up, in integers: floor((200 k + n) / (2 n)).
  const long hundredths = (200L * k + n) / (2L * n);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%ld.%02ld", hundredths / 100, hundredths % 100);
  const std::string got = FormatHundredths(share);
  if (got != expected) {
    Fail(input, "FormatHundredths(" + std::to_string(k) + "/" + std::to_string(n) + ") gave \"" +
                    got + "\", expected \"" + expected + "\"");
  }
}

// For any float: "NaN", "Inf", "-Inf", or an optional minus, digits with no
// leading zero but a lone one, ".", two digits; never "-0.00"; and within
// half a hundredth of the value (and a float's rounding of it).
void CheckHundredthsShape(std::string_view input, float value) {
  const std::string text = FormatHundredths(value);
  if (!std::isfinite(value)) {
    const char* expected = std::isnan(value) ? "NaN" : value < 0 ? "-Inf" : "Inf";
    if (text != expected) Fail(input, "FormatHundredths of a non-finite value gave " + text);
    return;
  }
  const std::string_view body = std::string_view(text).substr(text[0] == '-' ? 1 : 0);
  const std::size_t point = body.size() >= 4 ? body.size() - 3 : 0;
  bool shaped = point > 0 && body[point] == '.' && !(body[0] == '0' && point > 1);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (i != point && !IsDecimalDigit(body[i])) shaped = false;
  }
  if (!shaped || text == "-0.00") {
    Fail(input, "FormatHundredths(" + Number(value) + ") gave \"" + text + "\"");
  }
  const double read = std::strtod(text.c_str(), nullptr);
  const double slack = 0.005 + std::fabs(static_cast<double>(value)) * 1e-7;
  if (std::fabs(read - static_cast<double>(value)) > slack) {
    Fail(input, "FormatHundredths(" + Number(value) + ") gave \"" + text + "\", too far off");
  }
}

// PlainIntText and SignBlankText agree with printf, and read back through
// the parse and the rounding as the same value.
void CheckIntTexts(std::string_view input, std::int16_t v) {
  char plain[16];
  std::snprintf(plain, sizeof plain, "%d", v);
  const std::string signBlank = (v >= 0 ? " " : "") + std::string(plain);
  if (PlainIntText(v) != plain || SignBlankText(v) != signBlank) {
    Fail(input, "the texts of " + std::to_string(v) + " are \"" + PlainIntText(v) + "\", \"" +
                    SignBlankText(v) + "\"");
  }
  if (RoundTo16(ParseLeadingNumber(plain)) != v || RoundTo16(ParseLeadingNumber(signBlank)) != v) {
    Fail(input, "the text of " + std::to_string(v) + " does not read back as it");
  }
}

}  // namespace
}  // namespace morvesta

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvesta;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The whole input is the text a box holds.
  const Outcome parsed = Parse(input);
  CheckParse(input, parsed);

  // Numbers from the input's last bytes (FuzzedDataProvider takes integers
  // from the end): rounding modes, neighbours, shares, raw bit patterns.
  FuzzedDataProvider bytes(data, size);
  const auto mode = [&] { return kRoundingModes[bytes.ConsumeIntegralInRange<int>(0, 3)]; };
  if (!parsed.overflow) {
    const double v = parsed.value;
    CheckRounding(input, v, mode());
    CheckRounding(input, std::nextafter(v, HUGE_VAL), mode());
    CheckRounding(input, std::nextafter(v, -HUGE_VAL), mode());
  }
  CheckRounding(input, NearTheRange(bytes), mode());
  const auto raw64 = bytes.ConsumeIntegral<std::uint64_t>();
  double rawDouble;
  std::memcpy(&rawDouble, &raw64, sizeof rawDouble);
  CheckRounding(input, rawDouble, mode());

  // Every share a run can show: k of n planned trials, n up to 32767.
  const int n = bytes.ConsumeIntegralInRange<int>(1, 32767);
  CheckShare(input, bytes.ConsumeIntegralInRange<int>(0, n), n);
  const auto raw32 = bytes.ConsumeIntegral<std::uint32_t>();
  float rawFloat;
  std::memcpy(&rawFloat, &raw32, sizeof rawFloat);
  CheckHundredthsShape(input, rawFloat);
  CheckIntTexts(input, bytes.ConsumeIntegral<std::int16_t>());

  // One input in 64, chosen by a hash of its bytes, also at 100 kB.
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  if (hash % 64 == 0) CheckLongInput(input);
  return 0;
}
