// The operations through which the engine reaches the window and the sound.
// Implemented by the Qt window, by a recording fake in the tests and by a
// do-nothing window in the benchmark; the engine sees nothing else of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/controls.h"

namespace morvesta {

// What an image box shows. Shared and never changed once made, so several
// boxes can show one picture; only the window that made it can look inside.
class Picture {
 public:
  virtual ~Picture() = default;
};
using PictureHandle = std::shared_ptr<const Picture>;

// red + 256 * green + 65536 * blue, each 0..255.
using Colour = std::uint32_t;

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // Text boxes. Text is UTF-8.
  virtual std::string GetText(ControlRef box) = 0;
  virtual void SetText(ControlRef box, std::string_view text) = 0;

  // Labels.
  virtual void SetCaption(ControlRef label, std::string_view text) = 0;

  // Image boxes.
  virtual PictureHandle GetPicture(ControlRef image) = 0;
  virtual void SetPicture(ControlRef image, PictureHandle picture) = 0;

  // Picture boxes, in their own drawing units. What is drawn stays until
  // Clear, which leaves only the back colour.
  virtual void Clear(ControlRef box) = 0;
  virtual float DrawingWidth(ControlRef box) = 0;
  virtual float DrawingHeight(ControlRef box) = 0;
  // Fills the rectangle with corners (x1, y1) and (x2, y2), edges included.
  virtual void FillBox(ControlRef box, float x1, float y1, float x2, float y2, Colour colour) = 0;

  // Repaints that one control with its current content before returning.
  virtual void Refresh(ControlRef control) = 0;

  // Starts "lighter.wav" and calls `heard` once it has been heard to its
  // end: later, from the window's event loop, or before returning where
  // nothing is played.
  virtual void PlayTossSound(std::function<void()> heard) = 0;
};

}  // namespace morvesta
