// A window whose operations keep the two boxes' texts and do nothing else:
// for measuring the engine alone, or for driving it where only the toss
// sound matters. Its sound ends at once; subclasses may play one.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/window_ops.h"

namespace morvesta::testing {

class NullWindow : public WindowOps {
 public:
  NullWindow(std::string trials, std::string coins)
      : texts_{{ControlName::AutoTrialNum, std::move(trials)},
               {ControlName::maisu, std::move(coins)}} {}

  std::string GetText(ControlRef box) override { return texts_[box.name]; }
  void SetText(ControlRef box, std::string_view text) override { texts_[box.name] = text; }
  void SetCaption(ControlRef, std::string_view) override {}
  PictureHandle GetPicture(ControlRef) override { return picture_; }
  void SetPicture(ControlRef, PictureHandle) override {}
  void Clear(ControlRef) override {}
  float DrawingWidth(ControlRef) override { return 4845; }
  float DrawingHeight(ControlRef) override { return 120; }
  void FillBox(ControlRef, float, float, float, float, Colour) override {}
  void Refresh(ControlRef) override {}
  void PlayTossSound(std::function<void()> heard) override { heard(); }

 private:
  std::map<ControlName, std::string> texts_;
  PictureHandle picture_ = std::make_shared<Picture>();
};

}  // namespace morvesta::testing
