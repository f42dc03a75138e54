// A window without a screen: keeps each control's state as the real window
// would and records every call in order, as values, so tests can check what
// the engine did and in which order. It knows nothing of layout, fonts or pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window_ops.h"

namespace morvesta::testing {

struct DrawnBox {
  float x1, y1, x2, y2;
  Colour colour;

  friend bool operator==(const DrawnBox&, const DrawnBox&) = default;
};

// The window operations, one for each function of WindowOps.
enum class Op : std::uint8_t {
  GetText,
  SetText,
  SetCaption,
  GetPicture,
  SetPicture,
  Clear,
  DrawingWidth,
  DrawingHeight,
  FillBox,
  Refresh,
  Sound,
};

// One call as the engine made it: the operation, the control it addressed
// (none for Sound), and the value it handed over, if any.
struct Call {
  Op op;
  std::optional<ControlRef> control = std::nullopt;
  // The text of SetText and SetCaption, the picture's name for SetPicture
  // (see PictureName); empty for the others.
  std::string text = {};
  DrawnBox box = {};  // the box of FillBox; all 0 for the others

  friend bool operator==(const Call&, const Call&) = default;
};

// "SetCaption CountText(4) ' 1'", for the tests' failure messages.
void PrintTo(const Call& call, std::ostream* out);

struct ControlState {
  std::string text;  // text of a text box, caption of a label
  PictureHandle picture;
  std::vector<DrawnBox> boxes;  // drawn since the last clear
};

class RecordingWindow final : public WindowOps {
 public:
  // The drawing area of every bar box, in its own units.
  static constexpr float kBarWidth = 4840;
  static constexpr float kBarHeight = 120;

  // Controls as the window is created: "100" trials, "10" coins, rows at
  // "0" and "0.00", coins blank, samples holding heads, tails and blank.
  RecordingWindow();

  ControlState& operator[](ControlRef control) { return controls_[control]; }
  const std::vector<Call>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // A run of 32767 trials would make millions of calls; state is still kept.
  void SetRecording(bool on) { recording_ = on; }

  // "heads", "tails", "blank" or "none".
  static std::string PictureName(const PictureHandle& picture);

  int soundsPlayed = 0;
  std::function<void()> onSound;  // called inside each toss sound
  // Each sound ends within its toss, unless held: then it goes on until
  // EndSound.
  bool holdSounds = false;
  bool soundPlaying() const { return static_cast<bool>(held_); }
  void EndSound();

  std::string GetText(ControlRef box) override;
  void SetText(ControlRef box, std::string_view text) override;
  void SetCaption(ControlRef label, std::string_view text) override;
  PictureHandle GetPicture(ControlRef image) override;
  void SetPicture(ControlRef image, PictureHandle picture) override;
  void Clear(ControlRef box) override;
  float DrawingWidth(ControlRef box) override;
  float DrawingHeight(ControlRef box) override;
  void FillBox(ControlRef box, float x1, float y1, float x2, float y2, Colour colour) override;
  void Refresh(ControlRef control) override;
  void PlayTossSound(std::function<void()> heard) override;

 private:
  void Record(Call call);

  std::map<ControlRef, ControlState> controls_;
  std::vector<Call> calls_;
  bool recording_ = true;
  std::function<void()> held_;
};

}  // namespace morvesta::testing
