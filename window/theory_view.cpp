#include "window/theory_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QStringList>

#include "window/picture_box.h"

namespace morvesta {
namespace {

// The labels' own captions, without their full-width colon.
const QStringList kHeader = {QStringLiteral("表の枚数"), QStringLiteral("回数"),
                             QStringLiteral("確率"), QStringLiteral("理論確率")};

}  // namespace

TheoryView::TheoryView(QWidget& window, const FormWidgets& widgets, QtWindowOps& ops)
    : widgets_(widgets), ops_(ops), announcer_(window) {}

void TheoryView::Show(const std::optional<BinomialTheory>& theory) {
  for (int row = 0; row < kTallyRows; ++row) {
    auto* bar = widgets_.At<PictureBox>({ControlName::CounterBar, static_cast<std::int16_t>(row)});
    // A row no toss of these coins can reach has nothing to mark.
    const bool reached = theory && theory->share[row] > 0;
    bar->SetTheoryMark(reached ? std::optional(theory->share[row]) : std::nullopt);
  }
  ops_.ShowTheory(theory);
}

void TheoryView::Say(const QString& words) {
  announcer_.Say(words);
}

void TheoryView::Copy(const BinomialTheory& theory) {
  QGuiApplication::clipboard()->setMimeData(TallyTable(widgets_, theory));
}

QMimeData* TallyTable(const FormWidgets& widgets, const BinomialTheory& theory) {
  QList<QStringList> rows = {kHeader};
  for (int row = 0; row < kTallyRows; ++row) {
    const auto index = static_cast<std::int16_t>(row);
    rows.append({QString::number(row),
                 widgets.At<QLabel>({ControlName::CountText, index})->text().trimmed(),
                 widgets.At<QLabel>({ControlName::ProbBox, index})->text().trimmed(),
                 QString::number(theory.share[row], 'f', 4)});
  }
  QString text;
  // With its character set named: a spreadsheet otherwise reads the bytes
  // in its own locale's, and the header comes out garbled.
  QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>\n");
  for (qsizetype r = 0; r < rows.size(); ++r) {
    text += rows[r].join(u'\t') + u'\n';
    const QString cell = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
    html += QStringLiteral("<tr>");
    for (const QString& value : rows[r])
      html += QStringLiteral("<%1>%2</%1>").arg(cell, value.toHtmlEscaped());
    html += QStringLiteral("</tr>\n");
  }
  html += QStringLiteral("</table></body></html>\n");
  auto* data = new QMimeData;
  data->setText(text);
  data->setHtml(html);
  return data;
}

}  // namespace morvesta
