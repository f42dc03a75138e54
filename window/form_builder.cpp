#include "window/form_builder.h"

#include <QFrame>
#include <QHash>
#include <algorithm>
#include <string>

#include "window/fonts.h"

namespace morvesta {
namespace {

using layout::ControlRow;
using layout::Kind;

int TwipsToPixel(int twips) {
  return (twips + layout::kTwipsPerPixel / 2) / layout::kTwipsPerPixel;
}

QString Address(const ControlRow& row) {
  QString name = QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
  if (row.index >= 0) name += QStringLiteral("(%1)").arg(row.index);
  return name;
}

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
  label->setText(Text(row.text));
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
      auto* box = new QLineEdit(Text(row.text), parent);
      // Its rounded corners show the window's grey, not the frame behind.
      box->setAutoFillBackground(true);
      return box;
    }
    case Kind::Button: return new QPushButton(Text(row.text), parent);
    case Kind::PictureBox: return new PictureBox(parent, row.back);
    case Kind::ImageBox: {
      auto* box = new ImageBox(parent, row.flags & layout::kStretch);
      switch (row.picture) {
        case layout::Sample::Heads: box->SetPicture(samples.heads); break;
        case layout::Sample::Tails: box->SetPicture(samples.tails); break;
        case layout::Sample::Blank: box->SetPicture(samples.blank); break;
        case layout::Sample::None: break;
      }
      return box;
    }
  }
  return nullptr;
}

template <typename T, std::size_t N>
void Put(std::array<T*, N>& array, const ControlRow& row, QWidget* widget) {
  array.at(static_cast<std::size_t>(row.index)) = static_cast<T*>(widget);
}

void File(FormControls& controls, const ControlRow& row, QWidget* widget) {
  const std::string_view name = row.name;
  if (name == "CountText") Put(controls.countText, row, widget);
  if (name == "ProbBox") Put(controls.probBox, row, widget);
  if (name == "CounterBar") Put(controls.counterBar, row, widget);
  if (name == "CoinPic") Put(controls.coinPic, row, widget);
  if (name == "CoinSample") Put(controls.coinSample, row, widget);
  if (name == "AutoTrialNum") controls.autoTrialNum = static_cast<QLineEdit*>(widget);
  if (name == "maisu") controls.maisu = static_cast<QLineEdit*>(widget);
  if (name == "StartButton") controls.startButton = static_cast<QPushButton*>(widget);
  if (name == "ExitButton") controls.exitButton = static_cast<QPushButton*>(widget);
}

}  // namespace

QRect TwipsToPixels(int left, int top, int width, int height) {
  const int x = TwipsToPixel(left);
  const int y = TwipsToPixel(top);
  return QRect(x, y, TwipsToPixel(left + width) - x, TwipsToPixel(top + height) - y);
}

FormControls BuildForm(QWidget& form, std::span<const ControlRow> rows,
                       const SamplePictures& samples) {
  FormControls controls;
  QHash<QString, QWidget*> frames;
  std::vector<std::pair<int, QWidget*>> tabStops;
  for (const ControlRow& row : rows) {
    QWidget* parent = row.container.empty() ? &form : frames.value(Text(row.container));
    Q_ASSERT(parent);
    QWidget* widget = MakeWidget(parent, row, samples);
    widget->setObjectName(Address(row));
    widget->setGeometry(TwipsToPixels(row.left, row.top, row.width, row.height));
    // After the geometry, so that the label grows from its stored corner.
    if (row.flags & layout::kAutoSize) widget->adjustSize();
    SetColours(*widget, row);
    if (!row.description.empty()) widget->setAccessibleDescription(Text(row.description));
    if (row.kind == Kind::Frame) frames.insert(widget->objectName(), widget);
    if (row.tab >= 0 && (widget->focusPolicy() & Qt::TabFocus)) {
      tabStops.emplace_back(row.tab, widget);
    }
    File(controls, row, widget);
    controls.all.push_back(widget);
  }
  std::sort(tabStops.begin(), tabStops.end());
  for (std::size_t i = 1; i < tabStops.size(); ++i) {
    QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
  }
  if (!tabStops.empty()) tabStops.front().second->setFocus(Qt::OtherFocusReason);
  return controls;
}

}  // namespace morvesta
