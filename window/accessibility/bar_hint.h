// Tells a screen reader once how the bars are heard: the first time a bar
// gets the focus after the window opens, as one of the window's messages,
// so that it is spoken and brailled whole. Not again at every move among
// the bars, where a pupil who has learnt the keys would hear it over and
// over; the README and the manual pages keep them.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "platform/controls.h"
#include "window/accessibility/announcer.h"

namespace morvesta {

class PictureBox;

class BarHint final : public QObject {
 public:
  BarHint(QWidget& window, const std::array<PictureBox*, kTallyRows>& bars);
  ~BarHint() override;

  bool told() const { return told_; }

 private:
  Announcer announcer_;
  QMetaObject::Connection focus_;
  bool told_ = false;
};

}  // namespace morvesta
