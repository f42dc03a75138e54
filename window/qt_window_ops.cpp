#include "window/qt_window_ops.h"

#include <QPointer>
#include <algorithm>

#include "window/to_qstring.h"

namespace morvesta {

std::string QtWindowOps::GetText(ControlRef box) {
  return widgets_.At<QLineEdit>(box)->text().toStdString();
}

void QtWindowOps::SetText(ControlRef box, std::string_view text) {
  guard_.Write(*widgets_.At<QLineEdit>(box), ToQString(text));
}

void QtWindowOps::SetCaption(ControlRef label, std::string_view text) {
  widgets_.At<QLabel>(label)->setText(ToQString(text));
  readings_.CaptionChanged(label, running_());
}

PictureHandle QtWindowOps::GetPicture(ControlRef image) {
  return widgets_.At<ImageBox>(image)->picture();
}

void QtWindowOps::SetPicture(ControlRef image, PictureHandle picture) {
  auto* box = widgets_.At<ImageBox>(image);
  const bool later = running_();
  box->SetPicture(std::move(picture), later);
  if (later && std::find(namesBehind_.begin(), namesBehind_.end(), box) == namesBehind_.end()) {
    namesBehind_.push_back(box);
  }
}

void QtWindowOps::RunEnded() {
  readings_.RunEnded();
  for (ImageBox* box : namesBehind_) box->CatchUpName();
  namesBehind_.clear();
}

void QtWindowOps::Clear(ControlRef box) {
  widgets_.At<PictureBox>(box)->Clear();
}

float QtWindowOps::DrawingWidth(ControlRef box) {
  return widgets_.At<PictureBox>(box)->DrawingWidth();
}

float QtWindowOps::DrawingHeight(ControlRef box) {
  return widgets_.At<PictureBox>(box)->DrawingHeight();
}

void QtWindowOps::FillBox(ControlRef box, float x1, float y1, float x2, float y2, Colour colour) {
  widgets_.At<PictureBox>(box)->FillBox(x1, y1, x2, y2, colour);
}

void QtWindowOps::Refresh(ControlRef control) {
  widgets_.At(control)->repaint();
}

void QtWindowOps::PlayTossSound(std::function<void()> heard) {
  // The run goes on from an event of its own, not from inside the sound's
  // callback: the sound is done with its stream by then, and a run of
  // tosses that end at once still goes through the event loop each time.
  sound_.Play([events = QPointer<QObject>(&events_), heard = std::move(heard)] {
    if (events) QMetaObject::invokeMethod(events, heard, Qt::QueuedConnection);
  });
}

}  // namespace morvesta
