// The window as it opens: its look, its geometry, its keyboard order and what
// a screen reader is told about it.
#include <QAccessible>
#include <QFontMetrics>
#include <algorithm>
#include <map>

#include "tests/window/form_fixture.h"

namespace morvesta::testing {
namespace {

const QColor kNearBlack(1, 1, 1);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

QRect InForm(const QWidget* widget, const QWidget& form) {
  return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
}

using LayoutTest = FormTest;

TEST_F(LayoutTest, WindowIsFixedAt664By312WithOnlyACloseBox) {
  EXPECT_EQ(form.windowTitle(), "Morvesta");
  EXPECT_EQ(form.size(), QSize(664, 312));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.geometry().topLeft(), QPoint(74, 93));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(c.all.size(), 71u);
}

TEST_F(LayoutTest, OpensWithBlankCoinsEmptyRowsAndDefaultCounts) {
  const Look look(&form);
  // Ten blank coins join into one unbroken strip 640 pixels long.
  const QRect first = InForm(c.coinPic[0], form);
  const QRect last = InForm(c.coinPic[9], form);
  EXPECT_EQ(last.right() - first.left() + 1, 640);
  for (int x = first.left(); x <= last.right(); ++x) {
    ASSERT_EQ(look.At({x, first.center().y()}), kNearBlack) << "x " << x;
  }
  auto yellow = [](QColor p) { return p.red() > 200 && p.green() > 200 && p.blue() < 80; };
  auto lightGreen = [](QColor p) {
    return p.red() > 90 && p.red() < 170 && p.green() > 220 && p.blue() > 90 && p.blue() < 170;
  };
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(c.countText[k]->text(), "0");
    EXPECT_EQ(c.probBox[k]->text(), "0.00");
    const Look count(c.countText[k]);
    const Look share(c.probBox[k]);
    EXPECT_EQ(count.At({1, 1}), kBlack);
    EXPECT_GT(count.Count(yellow), 4);
    EXPECT_EQ(share.At({1, 1}), kBlack);
    EXPECT_GT(share.Count(lightGreen), 4);
    const QRect inner = c.counterBar[k]->contentsRect();
    const Look bar(c.counterBar[k]);
    int white = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
      for (int x = inner.left(); x <= inner.right(); ++x) white += bar.At({x, y}) == kWhite;
    }
    EXPECT_EQ(white, inner.width() * inner.height());
  }
  EXPECT_EQ(c.maisu->text(), "10");
  EXPECT_EQ(c.autoTrialNum->text(), "100");
  EXPECT_EQ(QApplication::focusWidget(), c.startButton);
}

TEST_F(LayoutTest, SamplesShowFacesAndTheBlankOneLiesBelowTheWindow) {
  EXPECT_FALSE(form.rect().intersects(InForm(c.coinSample[2], form)));
  for (int i : {0, 1}) {
    const QRect box = InForm(c.coinSample[i], form);
    EXPECT_EQ(box.size(), QSize(32, 32));
    EXPECT_TRUE(form.rect().contains(box));
  }
  const Look look(&form);
  EXPECT_NE(look.At(InForm(c.coinSample[0], form).center()),
            look.At(InForm(c.coinSample[1], form).center()));
}

TEST_F(LayoutTest, ControlsOfOneContainerNeverOverlapAndStayInside) {
  std::map<QWidget*, std::vector<QWidget*>> byContainer;
  for (QWidget* w : c.all) byContainer[w->parentWidget()].push_back(w);
  for (const auto& [container, children] : byContainer) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      QWidget* a = children[i];
      if (a != c.coinSample[2]) {
        EXPECT_TRUE(container->rect().contains(a->geometry())) << a->objectName().toStdString();
      }
      for (std::size_t j = i + 1; j < children.size(); ++j) {
        EXPECT_FALSE(a->geometry().intersects(children[j]->geometry()))
            << a->objectName().toStdString() << " / " << children[j]->objectName().toStdString();
      }
    }
  }
}

TEST_F(LayoutTest, TallyColumnsLineUpOnTheRightAndTheirTextsFit) {
  auto right = [](QWidget* w) { return w->geometry().right(); };
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    auto* caption = form.findChild<QLabel*>(QStringLiteral("Label3(%1)").arg(k));
    ASSERT_TRUE(caption);
    EXPECT_EQ(right(caption), right(form.findChild<QLabel*>("Label3(0)")));
    EXPECT_EQ(right(c.countText[k]), right(c.countText[0]));
    EXPECT_EQ(right(c.probBox[k]), right(c.probBox[0]));
    for (QLabel* label : {caption, c.countText[k], c.probBox[k]}) {
      EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    }
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
  }
  // The widest values a run can write, bar the leading blank of " 32767".
  EXPECT_LE(c.countText[0]->fontMetrics().horizontalAdvance("32767"), c.countText[0]->width());
  EXPECT_LE(c.probBox[0]->fontMetrics().horizontalAdvance("1.00"), c.probBox[0]->width());
  for (const char* name : {"Label6", "Label2(0)", "Label2(1)", "Label1", "Label3(11)", "Label5"}) {
    auto* label = form.findChild<QLabel*>(name);
    ASSERT_TRUE(label) << name;
    const QFontMetrics metrics = label->fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << name;
    EXPECT_LE(metrics.height(), label->height() + 1) << name;
  }
}

TEST_F(LayoutTest, TallyFontIsABoldFixedPitchJapaneseGothic) {
  const QFontInfo tally(c.countText[0]->font());
  // Fixed pitch as the tally needs it: every digit, the blank and the point
  // one half of a full-width character.
  const QFontMetrics metrics(c.countText[0]->font());
  for (QChar ch : QStringLiteral("0123456789 .")) {
    EXPECT_EQ(metrics.horizontalAdvance(ch) * 2, metrics.horizontalAdvance(u'枚'))
        << int(ch.unicode());
  }
  EXPECT_EQ(tally.family(), "IPAGothic");
  EXPECT_TRUE(tally.bold());
  EXPECT_EQ(tally.pointSize(), 9);
  EXPECT_EQ(QFontInfo(c.probBox[0]->font()).family(), tally.family());
  // Every other caption is Japanese-capable: no glyph falls back to a box.
  for (const char* name : {"Label1", "Label5", "Label3(10)"}) {
    auto* label = form.findChild<QLabel*>(name);
    const QString family = QFontInfo(label->font()).family();
    EXPECT_TRUE(family.contains("IPA") || family.contains("CJK")) << family.toStdString();
    EXPECT_TRUE(QFontMetrics(label->font()).inFontUcs4(U'枚'));
  }
  EXPECT_TRUE(QFontMetrics(c.startButton->font()).inFontUcs4(U'ス'));
}

TEST_F(LayoutTest, TabGoesThroughButtonsBoxesAndBarsAndBack) {
  std::vector<std::string> expected{"ExitButton", "maisu", "AutoTrialNum"};
  for (int k = 10; k >= 0; --k) expected.push_back("CounterBar(" + std::to_string(k) + ")");
  expected.push_back("StartButton");
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(LayoutTest, ScreenReaderHearsRolesInJapanese) {
  struct Case {
    QWidget* widget;
    QString description;
    QAccessible::Role role;
  };
  const Case cases[] = {
      {c.countText[4], "表が4枚の回数", QAccessible::StaticText},
      {c.probBox[4], "表が4枚の割合", QAccessible::StaticText},
      {c.counterBar[4], "表が4枚の棒グラフ", QAccessible::Chart},
      {c.maisu, "硬貨の枚数", QAccessible::EditableText},
      {c.autoTrialNum, "試行回数", QAccessible::EditableText},
      {c.coinPic[0], "硬貨1", QAccessible::Graphic},
      {c.coinPic[9], "硬貨10", QAccessible::Graphic},
  };
  for (const Case& test : cases) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(test.widget);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Description), test.description);
    EXPECT_EQ(a->role(), test.role) << test.description.toStdString();
  }
  // Labels are read by their text, which an accessible name would hide.
  for (QLabel* label : {c.countText[4], form.findChild<QLabel*>("Label1")}) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(c.coinSample[0])->text(QAccessible::Name), "表");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(c.coinSample[1])->text(QAccessible::Name), "裏");
}

}  // namespace
}  // namespace morvesta::testing
