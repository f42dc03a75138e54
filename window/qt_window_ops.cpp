#include "window/qt_window_ops.h"

#include <stdexcept>

namespace morvesta {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename T, std::size_t N>
T* At(const std::array<T*, N>& array, ControlRef control) {
  return array.at(static_cast<std::size_t>(control.index));
}

}  // namespace

QWidget* QtWindowOps::Widget(ControlRef control) const {
  switch (control.name) {
    case ControlName::CountText: return At(controls_.countText, control);
    case ControlName::ProbBox: return At(controls_.probBox, control);
    case ControlName::CounterBar: return At(controls_.counterBar, control);
    case ControlName::CoinPic: return At(controls_.coinPic, control);
    case ControlName::CoinSample: return At(controls_.coinSample, control);
    case ControlName::AutoTrialNum: return controls_.autoTrialNum;
    case ControlName::maisu: return controls_.maisu;
  }
  throw std::out_of_range("no such control");
}

QLineEdit* QtWindowOps::TextBox(ControlRef box) const {
  if (box.name == ControlName::AutoTrialNum) return controls_.autoTrialNum;
  if (box.name == ControlName::maisu) return controls_.maisu;
  throw std::out_of_range("not a text box");
}

QLabel* QtWindowOps::Label(ControlRef label) const {
  if (label.name == ControlName::CountText) return At(controls_.countText, label);
  if (label.name == ControlName::ProbBox) return At(controls_.probBox, label);
  throw std::out_of_range("not a label");
}

ImageBox* QtWindowOps::Image(ControlRef image) const {
  if (image.name == ControlName::CoinPic) return At(controls_.coinPic, image);
  if (image.name == ControlName::CoinSample) return At(controls_.coinSample, image);
  throw std::out_of_range("not an image box");
}

PictureBox* QtWindowOps::Bar(ControlRef box) const {
  if (box.name == ControlName::CounterBar) return At(controls_.counterBar, box);
  throw std::out_of_range("not a picture box");
}

std::string QtWindowOps::GetText(ControlRef box) {
  return TextBox(box)->text().toStdString();
}

void QtWindowOps::SetText(ControlRef box, std::string_view text) {
  TextBox(box)->setText(FromUtf8(text));
}

void QtWindowOps::SetCaption(ControlRef label, std::string_view text) {
  Label(label)->setText(FromUtf8(text));
}

PictureHandle QtWindowOps::GetPicture(ControlRef image) {
  return Image(image)->picture();
}

void QtWindowOps::SetPicture(ControlRef image, PictureHandle picture) {
  Image(image)->SetPicture(std::move(picture));
}

void QtWindowOps::Clear(ControlRef box) {
  Bar(box)->Clear();
}

float QtWindowOps::DrawingWidth(ControlRef box) {
  return Bar(box)->DrawingWidth();
}

float QtWindowOps::DrawingHeight(ControlRef box) {
  return Bar(box)->DrawingHeight();
}

void QtWindowOps::FillBox(ControlRef box, float x1, float y1, float x2, float y2, Colour colour) {
  Bar(box)->FillBox(x1, y1, x2, y2, colour);
}

void QtWindowOps::Refresh(ControlRef control) {
  Widget(control)->repaint();
  // A run of silent tosses would otherwise hold the window system off for
  // as long as it lasts.
  guard_.KeepAliveIfDue();
}

void QtWindowOps::PlayTossSound() {
  sound_.Play([this] { guard_.KeepAlive(); });
}

}  // namespace morvesta
