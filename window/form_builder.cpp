#include "window/form_builder.h"

#include <QFrame>
#include <QHash>
#include <algorithm>
#include <string>

#include "window/fonts.h"

namespace morvesta {
namespace {

using layout::ControlSpec;
using layout::Kind;

int TwipsToPixel(int twips) {
  return (twips + layout::kTwipsPerPixel / 2) / layout::kTwipsPerPixel;
}

QString Address(const ControlSpec& spec) {
  QString name = QString::fromUtf8(spec.name.data(), static_cast<qsizetype>(spec.name.size()));
  if (spec.index >= 0) name += QStringLiteral("(%1)").arg(spec.index);
  return name;
}

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void SetColours(QWidget& widget, const ControlSpec& spec) {
  if (spec.back == layout::kDefaultColour && spec.fore == layout::kDefaultColour) return;
  QPalette palette = widget.palette();
  if (spec.back != layout::kDefaultColour) palette.setColor(QPalette::Window, ToQColor(spec.back));
  if (spec.fore != layout::kDefaultColour) {
    palette.setColor(QPalette::WindowText, ToQColor(spec.fore));
  }
  widget.setPalette(palette);
}

QWidget* MakeLabel(QWidget* parent, const ControlSpec& spec) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(Text(spec.text));
  const Qt::Alignment horizontal =
      (spec.flags & layout::kRightAligned) ? Qt::AlignRight : Qt::AlignLeft;
  label->setAlignment(horizontal | Qt::AlignTop);
  if (spec.flags & layout::kGothicBold) label->setFont(TallyFont());
  // Opaque: a label that lets its frame show through makes every repaint
  // repaint the frame behind it as well, several times slower.
  label->setAutoFillBackground(true);
  return label;
}

QWidget* MakeWidget(QWidget* parent, const ControlSpec& spec, const SamplePictures& samples) {
  switch (spec.kind) {
    case Kind::Frame: {
      // The etched rectangle of a frame without a caption; its inside is
      // the window's own grey.
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      return frame;
    }
    case Kind::Label: return MakeLabel(parent, spec);
    case Kind::TextBox: {
      auto* box = new QLineEdit(Text(spec.text), parent);
      // Its rounded corners show the window's grey, not the frame behind.
      box->setAutoFillBackground(true);
      return box;
    }
    case Kind::Button: return new QPushButton(Text(spec.text), parent);
    case Kind::PictureBox: return new PictureBox(parent, spec.back);
    case Kind::ImageBox: {
      auto* box = new ImageBox(parent, spec.flags & layout::kStretch);
      switch (spec.picture) {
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
void Put(std::array<T*, N>& array, const ControlSpec& spec, QWidget* widget) {
  array.at(static_cast<std::size_t>(spec.index)) = static_cast<T*>(widget);
}

void File(FormControls& controls, const ControlSpec& spec, QWidget* widget) {
  const std::string_view name = spec.name;
  if (name == "CountText") Put(controls.countText, spec, widget);
  if (name == "ProbBox") Put(controls.probBox, spec, widget);
  if (name == "CounterBar") Put(controls.counterBar, spec, widget);
  if (name == "CoinPic") Put(controls.coinPic, spec, widget);
  if (name == "CoinSample") Put(controls.coinSample, spec, widget);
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

FormControls BuildForm(QWidget& form, std::span<const ControlSpec> specs,
                       const SamplePictures& samples) {
  FormControls controls;
  QHash<QString, QWidget*> frames;
  std::vector<std::pair<int, QWidget*>> tabStops;
  for (const ControlSpec& spec : specs) {
    QWidget* parent = spec.container.empty() ? &form : frames.value(Text(spec.container));
    Q_ASSERT(parent);
    QWidget* widget = MakeWidget(parent, spec, samples);
    widget->setObjectName(Address(spec));
    widget->setGeometry(TwipsToPixels(spec.left, spec.top, spec.width, spec.height));
    // After the geometry, so that the label grows from its stored corner.
    if (spec.flags & layout::kAutoSize) widget->adjustSize();
    SetColours(*widget, spec);
    if (!spec.description.empty()) widget->setAccessibleDescription(Text(spec.description));
    if (spec.kind == Kind::Frame) frames.insert(widget->objectName(), widget);
    if (spec.tab >= 0 && (widget->focusPolicy() & Qt::TabFocus)) {
      tabStops.emplace_back(spec.tab, widget);
    }
    File(controls, spec, widget);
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
