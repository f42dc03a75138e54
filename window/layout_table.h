// Holds the window's layout as data: every control with its kind, container,
// address, place and size in twips, text, colours and settings, in stored
// order. What a screen reader is told of each control's role is in
// accessibility/spoken_words.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/coin_picture.h"
#include "platform/controls.h"
#include "platform/window_ops.h"

namespace morvesta::layout {

inline constexpr int kTwipsPerPixel = 15;

// The kinds of control a window is built from.
enum class Kind : std::uint8_t { Frame, Label, TextBox, Button, PictureBox, ImageBox };

// Settings that are either on or off; everything unlisted is the kind's default.
enum Flag : std::uint8_t {
  kRightAligned = 1,
  kAutoSize = 2,
  kStretch = 4,
  kGothicBold = 8,  // "ＭＳ ゴシック", 9 points, bold
};

// A colour the layout leaves to the kind's default.
inline constexpr Colour kDefaultColour = 0xFFFFFFFF;

// The container of a control placed on the window itself rather than in a frame.
inline constexpr std::optional<ControlName> kOnForm = std::nullopt;

// One control as laid out: everything it is when the window opens.
struct ControlRow {
  Kind kind;
  std::optional<ControlName> container;  // the frame's name, or kOnForm
  ControlRef address;                    // unique within the window
  int left, top, width, height;          // twips, from the container's top-left corner
  std::string_view text;
  Colour back, fore;  // &H00BBGGRR&, or kDefaultColour
  std::uint8_t flags;
  int tab;                             // tab index, -1 for image boxes, which have none
  std::optional<CoinPicture> picture;  // what an image box starts with
};

// The window itself: the settings that the layout fixes.
struct FormRow {
  std::string_view caption;
  int left, top, width, height;  // client area, twips from the screen's corner
  Colour back;
};

const FormRow& Form1Row();

// A label that captions a text box: a screen reader names the box after it.
struct CaptionRow {
  ControlRef label;
  ControlRef box;
};

// Every control of the window: the window's own in order, each frame's
// contents right after the frame.
std::span<const ControlRow> Form1Controls();

// The caption of each text box.
std::span<const CaptionRow> Form1Captions();

}  // namespace morvesta::layout
