// A window without a screen: keeps each control's state as the real window
// would and logs every call in order, so tests can check what the engine did
// and in which order. It knows nothing of layout, fonts or pixels.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_ops.h"

namespace morvesta::testing {

struct DrawnBox {
  float x1, y1, x2, y2;
  Colour colour;
};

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

  ControlState& operator[](ControlRef control) { return controls_[Key(control)]; }
  const std::vector<std::string>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // A run of 32767 trials would log millions of lines; state is still kept.
  void SetLogging(bool on) { logging_ = on; }

  // "heads", "tails", "blank" or "none".
  static std::string PictureName(const PictureHandle& picture);

  int soundsPlayed = 0;
  std::function<void()> onSound;  // called inside each toss sound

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
  void PlayTossSound() override;

 private:
  static std::pair<ControlName, int> Key(ControlRef c) { return {c.name, c.index}; }
  void Log(std::string entry);

  std::map<std::pair<ControlName, int>, ControlState> controls_;
  std::vector<std::string> log_;
  bool logging_ = true;
};

// "CountText(4)", "maisu".
std::string Address(ControlRef control);

}  // namespace morvesta::testing
