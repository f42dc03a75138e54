// Conversions between the texts the window shows and the numbers the engine
// stores. Exact and locale-free; the only failure is OverflowError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/overflow.h"
#include "platform/window_ops.h"

namespace morvesta {

// Reads the number at the start of `text`, as a teacher would type it or
// paste it: blanks and invisible format characters (a byte-order mark,
// zero-width spaces, bidirectional marks) anywhere are ignored, full-width
// digits and signs count as ASCII, "&H1F" and "&O17" are hexadecimal and
// octal, reading stops at the first character that cannot continue the
// number, and no number at all gives 0.
// Throws OverflowError for a number beyond the range of a double.
double ParseLeadingNumber(std::string_view text);

// Nearest integer, halves to even; throws OverflowError outside -32768..32767.
std::int16_t RoundTo16(double value);

float Floor(float value);

// "0", "7", "-3".
std::string PlainIntText(std::int16_t value);

// As PlainIntText, with one leading blank before a value of 0 or more: " 7".
std::string SignBlankText(std::int16_t value);

// The "#0.00" format: "0.13" for 1/8, always with "." as the decimal point.
std::string FormatHundredths(float value);

// A component above 255 counts as 255, one below 0 as 0.
Colour ComposeColour(std::int16_t red, std::int16_t green, std::int16_t blue);

}  // namespace morvesta
