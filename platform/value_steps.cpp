#include "platform/value_steps.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace morvesta {
namespace {

// Decodes one UTF-8 code point at `pos` and advances past it; a malformed
// byte comes back as U+FFFD, which no number can contain. So does a longer
// form than a code point needs ("\xC0\xB1" is no "1"), a UTF-16 surrogate
// and anything beyond U+10FFFF: none of them is UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return U'\uFFFD';
  }
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // by length
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return U'\uFFFD';
  }
  pos += length;
  return cp;
}

bool IsBlank(char32_t cp) {
  return cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r' || cp == U'\u3000';
}

// The invisible format characters that a number copied from a web page or a
// document brings along: the byte-order mark, the zero-width spaces and
// joiners, and the marks and embeddings of bidirectional text. The box shows
// none of them, so the number reads as the digits the user sees.
bool IsInvisibleFormat(char32_t cp) {
  return cp == U'\uFEFF' || (cp >= U'\u200B' && cp <= U'\u200F') ||
         (cp >= U'\u202A' && cp <= U'\u202E') || (cp >= U'\u2060' && cp <= U'\u2064') ||
         (cp >= U'\u2066' && cp <= U'\u2069');
}

// The text as the parser reads it: blanks and invisible format characters
// gone wherever they stood, and what a Japanese input method types in full
// width turned into plain ASCII. Anything else outside ASCII becomes a
// character that ends a number.
std::string Normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = NextCodePoint(text, pos);
    if (IsBlank(cp) || IsInvisibleFormat(cp)) continue;
    if (cp >= U'\uFF10' && cp <= U'\uFF19') {
      out += static_cast<char>('0' + (cp - U'\uFF10'));
    } else if (cp == U'\uFF0B') {
      out += '+';
    } else if (cp == U'\uFF0D') {
      out += '-';
    } else if (cp == U'\uFF0E') {
      out += '.';
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      out += '\x01';
    }
  }
  return out;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// "&H..." or "&O...": any number of digits, read as a non-negative value.
double ParseRadix(std::string_view digits, int radix) {
  double value = 0;
  for (char c : digits) {
    const int d = DigitValue(c);
    if (d >= radix) break;
    value = value * radix + d;
  }
  if (std::isinf(value)) throw OverflowError();
  return value;
}

double ParseDecimal(std::string_view s) {
  std::size_t end = 0;
  if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
  std::size_t digits = 0;
  // Where the first non-zero digit stands: the digits before the point
  // counted from it ("120" gives 3), or the zeros after the point before it
  // counted down ("0.001" gives -2). The number lies below 10^magnitude.
  long magnitude = 0;
  bool seenNonZero = false;
  while (end < s.size() && IsDigit(s[end])) {
    seenNonZero = seenNonZero || s[end] != '0';
    if (seenNonZero) ++magnitude;
    ++end;
    ++digits;
  }
  if (end < s.size() && s[end] == '.') {
    ++end;
    while (end < s.size() && IsDigit(s[end])) {
      seenNonZero = seenNonZero || s[end] != '0';
      if (!seenNonZero) --magnitude;
      ++end;
      ++digits;
    }
  }
  if (digits == 0) return 0;

  // An exponent counts only when it has digits: "1e" and "1e+" read as 1.
  // It stops growing once it exceeds the text's length, which bounds the
  // magnitude: from there on its sign alone decides between 0 and overflow.
  const auto exponentCap = static_cast<long>(s.size());
  long exponent = 0;
  if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
    std::size_t e = end + 1;
    bool negative = false;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) negative = s[e++] == '-';
    if (e < s.size() && IsDigit(s[e])) {
      while (e < s.size() && IsDigit(s[e])) {
        if (exponent <= exponentCap) exponent = exponent * 10 + (s[e] - '0');
        ++e;
      }
      if (negative) exponent = -exponent;
      end = e;
    }
  }

  std::string_view number = s.substr(0, end);
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too small to tell from zero is zero; too large is an overflow.
    if (magnitude + exponent > 0) throw OverflowError();
    return 0;
  }
  return value;
}

}  // namespace

double ParseLeadingNumber(std::string_view text) {
  const std::string s = Normalise(text);
  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'H' || s[1] == 'h') return ParseRadix(std::string_view(s).substr(2), 16);
    if (s[1] == 'O' || s[1] == 'o') return ParseRadix(std::string_view(s).substr(2), 8);
  }
  return ParseDecimal(s);
}

std::int16_t RoundTo16(double value) {
  if (!std::isfinite(value)) throw OverflowError();
  // Halves go to the even neighbour, whatever the FPU's rounding mode is.
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1;
  if (rounded < -32768.0 || rounded > 32767.0) throw OverflowError();
  return static_cast<std::int16_t>(rounded);
}

float Floor(float value) {
  return std::floor(value);
}

std::string PlainIntText(std::int16_t value) {
  return std::to_string(value);
}

std::string SignBlankText(std::int16_t value) {
  std::string text = value < 0 ? "" : " ";
  text += PlainIntText(value);
  return text;
}

std::string FormatHundredths(float value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value < 0 ? "-Inf" : "Inf";
  // The float's shortest exact-enough decimal form is what a reader takes
  // the value to be, so 1/8 is 0.125 and rounds up to 0.13, not to the
  // 0.12 that the binary value just below 0.125 would give.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  const std::string_view shortest(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t point = shortest.find('.');
  std::string digits(shortest.substr(0, point));  // the whole part
  std::string fraction =
      point == std::string_view::npos ? std::string() : std::string(shortest.substr(point + 1));
  fraction.resize(3, '0');
  digits += fraction.substr(0, 2);

  if (fraction[2] >= '5') {  // halves away from zero
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  while (digits.size() > 3 && digits.front() == '0') digits.erase(digits.begin());
  digits.insert(digits.end() - 2, '.');
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return value < 0 && !zero ? "-" + digits : digits;
}

Colour ComposeColour(std::int16_t red, std::int16_t green, std::int16_t blue) {
  const auto clamp = [](std::int16_t c) -> Colour { return c < 0 ? 0 : c > 255 ? 255 : c; };
  return clamp(red) + 256 * clamp(green) + 65536 * clamp(blue);
}

}  // namespace morvesta
