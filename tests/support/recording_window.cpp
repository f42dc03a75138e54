/*
 * Answers the engine's calls from memory: an operation is logged by Record, then carried out on
 * the addressed control's entry in controls_, while drawing sizes are constants. Pictures carry
 * names, so a handle can be logged as a word. A toss sound either reports its end within
 * PlayTossSound or leaves its callback in held_ for EndSound.
 */
#include "tests/support/recording_window.h"

#include <cstdio>
#include <utility>

namespace morvesta::testing {
namespace {

struct NamedPicture final : Picture {
  explicit NamedPicture(std::string n) : name(std::move(n)) {}
  std::string name;
};

// Made once, at the first call, and shared, so coins showing the same face hold equal handles.
// `index` must be 0, 1 or 2.
const PictureHandle& Sample(int index) {
  static const PictureHandle samples[] = {
      std::make_shared<NamedPicture>("heads"),
      std::make_shared<NamedPicture>("tails"),
      std::make_shared<NamedPicture>("blank"),
  };
  return samples[index];
}

const char* OpName(Op op) {
  switch (op) {
    case Op::GetText: return "GetText";
    case Op::SetText: return "SetText";
    case Op::SetCaption: return "SetCaption";
    case Op::GetPicture: return "GetPicture";
    case Op::SetPicture: return "SetPicture";
    case Op::Clear: return "Clear";
    case Op::DrawingWidth: return "DrawingWidth";
    case Op::DrawingHeight: return "DrawingHeight";
    case Op::FillBox: return "FillBox";
    case Op::Refresh: return "Refresh";
    case Op::Sound: return "Sound";
  }
  return "?";
}

}  // namespace

void PrintTo(const Call& call, std::ostream* out) {
  *out << OpName(call.op);
  if (call.control) *out << " " << AddressText(*call.control);
  if (call.op == Op::SetText || call.op == Op::SetCaption) *out << " '" << call.text << "'";
  if (call.op == Op::SetPicture) *out << " " << call.text;
  if (call.op == Op::FillBox) {
    char numbers[96];
    // Nine significant digits tell any two floats apart. A float takes at most 15 characters, as
    // in -1.17549435e-38, so four with their blanks, a ten-digit colour with its blank and the
    // final zero need 64 + 11 + 1 = 76 bytes.
    std::snprintf(numbers, sizeof numbers, " %.9g %.9g %.9g %.9g %u",
                  static_cast<double>(call.box.x1), static_cast<double>(call.box.y1),
                  static_cast<double>(call.box.x2), static_cast<double>(call.box.y2),
                  static_cast<unsigned>(call.box.colour));
    *out << numbers;
  }
}

// Fills the state through operator[], which makes missing entries, so calls() starts empty. Naming
// a CounterBar is enough to create it without boxes.
RecordingWindow::RecordingWindow() {
  (*this)[{ControlName::AutoTrialNum}].text = "100";
  (*this)[{ControlName::maisu}].text = "10";
  for (std::int16_t k = 0; k <= 10; ++k) {
    (*this)[{ControlName::CountText, k}].text = "0";
    (*this)[{ControlName::ProbBox, k}].text = "0.00";
    (*this)[{ControlName::CounterBar, k}];
  }
  for (std::int16_t i = 0; i < 10; ++i) (*this)[{ControlName::CoinPic, i}].picture = Sample(2);
  for (std::int16_t i = 0; i < 3; ++i) (*this)[{ControlName::CoinSample, i}].picture = Sample(i);
}

std::string RecordingWindow::PictureName(const PictureHandle& picture) {
  // A null handle, or a picture of another type, casts to null and reads "none".
  const auto* named = dynamic_cast<const NamedPicture*>(picture.get());
  return named ? named->name : "none";
}

void RecordingWindow::Record(Call call) {
  if (recording_) calls_.push_back(std::move(call));
}

std::string RecordingWindow::GetText(ControlRef box) {
  Record({Op::GetText, box});
  return (*this)[box].text;
}

void RecordingWindow::SetText(ControlRef box, std::string_view text) {
  Record({Op::SetText, box, std::string(text)});
  (*this)[box].text = text;
}

void RecordingWindow::SetCaption(ControlRef label, std::string_view text) {
  Record({Op::SetCaption, label, std::string(text)});
  (*this)[label].text = text;
}

PictureHandle RecordingWindow::GetPicture(ControlRef image) {
  Record({Op::GetPicture, image});
  return (*this)[image].picture;
}

void RecordingWindow::SetPicture(ControlRef image, PictureHandle picture) {
  // The name must be taken before the handle is moved away.
  Record({Op::SetPicture, image, PictureName(picture)});
  (*this)[image].picture = std::move(picture);
}

void RecordingWindow::Clear(ControlRef box) {
  Record({Op::Clear, box});
  (*this)[box].boxes.clear();
}

float RecordingWindow::DrawingWidth(ControlRef box) {
  Record({Op::DrawingWidth, box});
  return kBarWidth;
}

float RecordingWindow::DrawingHeight(ControlRef box) {
  Record({Op::DrawingHeight, box});
  return kBarHeight;
}

void RecordingWindow::FillBox(ControlRef box, float x1, float y1, float x2, float y2,
                              Colour colour) {
  const DrawnBox drawn{x1, y1, x2, y2, colour};
  Record({Op::FillBox, box, "", drawn});
  (*this)[box].boxes.push_back(drawn);
}

void RecordingWindow::Refresh(ControlRef control) {
  Record({Op::Refresh, control});
}

void RecordingWindow::PlayTossSound(std::function<void()> heard) {
  Record({Op::Sound});
  ++soundsPlayed;
  // Runs before holdSounds is read, so the hook can still decide whether this very sound is held.
  if (onSound) onSound();
  if (holdSounds) {
    held_ = std::move(heard);
  } else {
    heard();
  }
}

void RecordingWindow::EndSound() {
  // Emptied before the callback runs, so soundPlaying() is already false inside it and a new sound
  // can be held. Needs a held sound: calling an empty std::function throws.
  std::exchange(held_, nullptr)();
}

}  // namespace morvesta::testing
