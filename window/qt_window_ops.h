// Carries out the window operations on the real Qt widgets: texts,
// captions, pictures, bar drawing and repaints, and the toss sound, whose
// end comes to the window as an event of its own. Which widget answers to
// which address comes from the builder; whether a run is on, from the
// window's state (form_state.h), which it asks.
//
// During a run, what a screen reader hears of the coins is brought up to
// date when the run ends, and of the bars only the focused one is told, in
// time (tally_readings.h): every toss changes every coin and every share, and
// that many events a trial flood a screen reader until it drops what the
// run's narrator says.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "platform/sound/sound_player.h"
#include "platform/window_ops.h"
#include "window/accessibility/tally_readings.h"
#include "window/form_builder.h"
#include "window/run_guard.h"

namespace morvesta {

class QtWindowOps final : public WindowOps {
 public:
  // `running` tells whether a run is on.
  QtWindowOps(const FormWidgets& widgets, SoundPlayer& sound, RunGuard& guard,
              std::function<bool()> running)
      : widgets_(widgets),
        sound_(sound),
        guard_(guard),
        running_(std::move(running)),
        readings_(widgets) {}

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

  // The run is over: what a screen reader hears catches up.
  void RunEnded();

  // What a screen reader hears of the bars adds `theory`, or no longer.
  void ShowTheory(const std::optional<BinomialTheory>& theory) { readings_.SetTheory(theory); }

 private:
  const FormWidgets& widgets_;
  SoundPlayer& sound_;
  RunGuard& guard_;
  std::function<bool()> running_;
  TallyReadings readings_;
  std::vector<ImageBox*> namesBehind_;
  QObject events_;  // what the sound posts to the window, gone with it
};

}  // namespace morvesta
