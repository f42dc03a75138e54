#include "window/form_builder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "window/accessibility/spoken_words.h"
#include "window/enter_presses_button.h"
#include "window/fonts.h"
#include "window/to_qstring.h"

namespace morvesta {
namespace {

using layout::ControlRow;
using layout::Kind;

int TwipsToPixel(int twips) {
  return (twips + layout::kTwipsPerPixel / 2) / layout::kTwipsPerPixel;
}

void SetColours(QWidget& widget, const ControlRow& row) {
  if (row.back == layout::kDefaultColour && row.fore == layout::kDefaultColour) return;
  QPalette palette = widget.palette();
  if (row.back != layout::kDefaultColour) palette.setColor(QPalette::Window, ToQColor(row.back));
  if (row.fore != layout::kDefaultColour) {
    palette.setColor(QPalette::WindowText, ToQColor(row.fore));
  }
  widget.setPalette(palette);
}

QWidget* MakeLabel(QWidget* parent, const ControlRow& row) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(ToQString(row.text));
  const Qt::Alignment horizontal =
      (row.flags & layout::kRightAligned) ? Qt::AlignRight : Qt::AlignLeft;
  label->setAlignment(horizontal | Qt::AlignTop);
  if (row.flags & layout::kGothicBold) label->setFont(TallyFont());
  // Opaque: a label that lets its frame show through makes every repaint
  // repaint the frame behind it as well, several times slower.
  label->setAutoFillBackground(true);
  return label;
}

QWidget* MakeWidget(QWidget* parent, const ControlRow& row, const SamplePictures& samples) {
  switch (row.kind) {
    case Kind::Frame: {
      // The etched rectangle of a frame without a caption; its inside is
      // the window's own grey.
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      return frame;
    }
    case Kind::Label: return MakeLabel(parent, row);
    case Kind::TextBox: {
      auto* box = new QLineEdit(ToQString(row.text), parent);
      // Its rounded corners show the window's grey, not the frame behind.
      box->setAutoFillBackground(true);
      return box;
    }
    case Kind::Button: {
      auto* button = new QPushButton(ToQString(row.text), parent);
      LetEnterPress(*button);
      return button;
    }
    case Kind::PictureBox: return new PictureBox(parent, row.back);
    case Kind::ImageBox: {
      auto* box = new ImageBox(parent, row.flags & layout::kStretch);
      if (row.picture) box->SetPicture(samples.Of(*row.picture));
      return box;
    }
  }
  return nullptr;
}

}  // namespace

QRect TwipsToPixels(int left, int top, int width, int height) {
  const int x = TwipsToPixel(left);
  const int y = TwipsToPixel(top);
  return QRect(x, y, TwipsToPixel(left + width) - x, TwipsToPixel(top + height) - y);
}

FormWidgets BuildForm(QWidget& form, std::span<const ControlRow> rows,
                      const SamplePictures& samples) {
  FormWidgets widgets;
  std::vector<std::pair<int, QWidget*>> tabStops;
  for (const ControlRow& row : rows) {
    // A frame comes before what it holds.
    QWidget* parent = row.container ? widgets.At<QFrame>({*row.container}) : &form;
    QWidget* widget = MakeWidget(parent, row, samples);
    if (!widgets.byAddress_.emplace(row.address, widget).second) {
      throw std::logic_error("two controls at " + AddressText(row.address));
    }
    widget->setObjectName(QString::fromStdString(AddressText(row.address)));
    widget->setGeometry(TwipsToPixels(row.left, row.top, row.width, row.height));
    // After the geometry, so that the label grows from its stored corner.
    if (row.flags & layout::kAutoSize) widget->adjustSize();
    // A control laid out wholly beyond its container only keeps something
    // for the program, as the blank coin does. Hidden, it stays unseen even
    // when the desktop forces the window larger than its fixed size, and
    // it still holds what it keeps.
    if (!parent->rect().intersects(widget->geometry())) widget->hide();
    SetColours(*widget, row);
    widget->setAccessibleDescription(AccessibleDescription(row.address));
    if (row.tab >= 0 && (widget->focusPolicy() & Qt::TabFocus)) {
      tabStops.emplace_back(row.tab, widget);
    }
  }
  std::sort(tabStops.begin(), tabStops.end());
  for (std::size_t i = 1; i < tabStops.size(); ++i) {
    QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
  }
  if (!tabStops.empty()) tabStops.front().second->setFocus(Qt::OtherFocusReason);
  return widgets;
}

void SetCaptions(const FormWidgets& widgets, std::span<const layout::CaptionRow> captions) {
  for (const layout::CaptionRow& caption : captions) {
    auto* label = widgets.At<QLabel>(caption.label);
    auto* box = widgets.At<QLineEdit>(caption.box);
    label->setBuddy(box);
    QString words = label->text();
    while (!words.isEmpty() && (words.back().isSpace() || words.back() == u'：')) words.chop(1);
    box->setAccessibleName(words);
  }
}

}  // namespace morvesta
