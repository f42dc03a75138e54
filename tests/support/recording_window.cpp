#include "tests/support/recording_window.h"

#include <cstdio>

namespace morvesta::testing {
namespace {

struct NamedPicture final : Picture {
  explicit NamedPicture(std::string n) : name(std::move(n)) {}
  std::string name;
};

const PictureHandle& Sample(int index) {
  static const PictureHandle samples[] = {
      std::make_shared<NamedPicture>("heads"),
      std::make_shared<NamedPicture>("tails"),
      std::make_shared<NamedPicture>("blank"),
  };
  return samples[index];
}

std::string Number(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

}  // namespace

std::string Address(ControlRef control) {
  std::string address(ControlNameText(control.name));
  if (control.name != ControlName::AutoTrialNum && control.name != ControlName::maisu) {
    address += "(" + std::to_string(control.index) + ")";
  }
  return address;
}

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
  const auto* named = dynamic_cast<const NamedPicture*>(picture.get());
  return named ? named->name : "none";
}

void RecordingWindow::Log(std::string entry) {
  if (logging_) log_.push_back(std::move(entry));
}

std::string RecordingWindow::GetText(ControlRef box) {
  Log("GetText " + Address(box));
  return (*this)[box].text;
}

void RecordingWindow::SetText(ControlRef box, std::string_view text) {
  Log("SetText " + Address(box) + " '" + std::string(text) + "'");
  (*this)[box].text = text;
}

void RecordingWindow::SetCaption(ControlRef label, std::string_view text) {
  Log("SetCaption " + Address(label) + " '" + std::string(text) + "'");
  (*this)[label].text = text;
}

PictureHandle RecordingWindow::GetPicture(ControlRef image) {
  Log("GetPicture " + Address(image));
  return (*this)[image].picture;
}

void RecordingWindow::SetPicture(ControlRef image, PictureHandle picture) {
  Log("SetPicture " + Address(image) + " " + PictureName(picture));
  (*this)[image].picture = std::move(picture);
}

void RecordingWindow::Clear(ControlRef box) {
  Log("Clear " + Address(box));
  (*this)[box].boxes.clear();
}

float RecordingWindow::DrawingWidth(ControlRef box) {
  Log("DrawingWidth " + Address(box));
  return kBarWidth;
}

float RecordingWindow::DrawingHeight(ControlRef box) {
  Log("DrawingHeight " + Address(box));
  return kBarHeight;
}

void RecordingWindow::FillBox(ControlRef box, float x1, float y1, float x2, float y2,
                              Colour colour) {
  Log("FillBox " + Address(box) + " " + Number(x1) + " " + Number(y1) + " " + Number(x2) + " " +
      Number(y2) + " " + std::to_string(colour));
  (*this)[box].boxes.push_back({x1, y1, x2, y2, colour});
}

void RecordingWindow::Refresh(ControlRef control) {
  Log("Refresh " + Address(control));
}

void RecordingWindow::PlayTossSound() {
  Log("Sound");
  ++soundsPlayed;
  if (onSound) onSound();
}

}  // namespace morvesta::testing
