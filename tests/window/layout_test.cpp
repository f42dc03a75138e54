// The window as it opens: its look, its geometry, its keyboard order and what
// a screen reader is told about it.
#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWindow>
#include <algorithm>
#include <map>

#include "tests/window/form_fixture.h"
#include "window/layout_table.h"

namespace morvesta::testing {
namespace {

// Colour comparisons here are exact, so this shade and pure black are not interchangeable: blank
// coins must be (1, 1, 1), while the count and share labels have a background of (0, 0, 0).
const QColor kNearBlack(1, 1, 1);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// Maps the widget's own origin up through its containers, so widgets with different parents can be
// compared in one coordinate system. mapTo needs `form` to be an ancestor of the widget.
QRect InForm(const QWidget* widget, const QWidget& form) {
  return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
}

using LayoutTest = FormTest;
using N = ControlName;

TEST_F(LayoutTest, WindowIsFixedAt664By312WithOnlyACloseBox) {
  EXPECT_EQ(form.windowTitle(), "Morvesta");
  EXPECT_EQ(form.size(), QSize(664, 312));
  // Equal minimum and maximum sizes are what keep the window from being resized by its user.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.geometry().topLeft(), QPoint(74, 93));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
  // Adding a control to the form, or taking one away, changes this total.
  EXPECT_EQ(form.widgets().size(), 71u);
}

// The widgets go by their addresses' text, as the tests' recording window does.
TEST_F(LayoutTest, EveryWidgetIsNamedByItsAddress) {
  // Other tests rely on these names too: the Tab test below and the paint log both identify
  // widgets by objectName.
  for (const auto& [address, widget] : form.widgets()) {
    EXPECT_EQ(widget->objectName().toStdString(), AddressText(address));
  }
  // Two names spelled out, one indexed and one plain, so that a mistake in AddressText cannot pass
  // by appearing on both sides of the comparison above.
  EXPECT_EQ(At(N::CountText, 4)->objectName(), "CountText(4)");
  EXPECT_EQ(At(N::maisu)->objectName(), "maisu");
}

TEST_F(LayoutTest, OpensWithBlankCoinsEmptyRowsAndDefaultCounts) {
  const Look look(&form);
  // Ten blank coins join into one unbroken strip 640 pixels long.
  const QRect first = InForm(At<ImageBox>(N::CoinPic, 0), form);
  const QRect last = InForm(At<ImageBox>(N::CoinPic, 9), form);
  // QRect::right() is the last column inside the rectangle, left + width - 1, hence the + 1 to get
  // a length.
  EXPECT_EQ(last.right() - first.left() + 1, 640);
  // Scans only the middle row of the strip. The ASSERT stops at the first wrong pixel, where an
  // EXPECT could report up to 640 of them.
  for (int x = first.left(); x <= last.right(); ++x) {
    ASSERT_EQ(look.At({x, first.center().y()}), kNearBlack) << "x " << x;
  }
  // Text is matched by a range of colours, not one value, because smoothed glyph edges blend into
  // the black behind them. More than four matching pixels is enough to show that something is
  // written in that colour.
  auto yellow = [](QColor p) { return p.red() > 200 && p.green() > 200 && p.blue() < 80; };
  auto lightGreen = [](QColor p) {
    return p.red() > 90 && p.red() < 170 && p.green() > 220 && p.blue() > 90 && p.blue() < 170;
  };
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(At<QLabel>(N::CountText, k)->text(), "0");
    EXPECT_EQ(At<QLabel>(N::ProbBox, k)->text(), "0.00");
    const Look count(At<QLabel>(N::CountText, k));
    const Look share(At<QLabel>(N::ProbBox, k));
    EXPECT_EQ(count.At({1, 1}), kBlack);
    EXPECT_GT(count.Count(yellow), 4);
    EXPECT_EQ(share.At({1, 1}), kBlack);
    EXPECT_GT(share.Count(lightGreen), 4);
    // contentsRect leaves out the border, so only the area that bars are drawn in has to be white.
    // Its bottom and right are inclusive, which is why the loops use <=.
    const QRect inner = At<PictureBox>(N::CounterBar, k)->contentsRect();
    const Look bar(At<PictureBox>(N::CounterBar, k));
    int white = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
      for (int x = inner.left(); x <= inner.right(); ++x) white += bar.At({x, y}) == kWhite;
    }
    EXPECT_EQ(white, inner.width() * inner.height());
  }
  EXPECT_EQ(At<QLineEdit>(N::maisu)->text(), "10");
  EXPECT_EQ(At<QLineEdit>(N::AutoTrialNum)->text(), "100");
  EXPECT_EQ(QApplication::focusWidget(), At<QPushButton>(N::StartButton));
}

TEST_F(LayoutTest, SamplesShowFacesAndTheBlankOneLiesBelowTheWindow) {
  EXPECT_FALSE(form.rect().intersects(InForm(At<ImageBox>(N::CoinSample, 2), form)));
  for (int i : {0, 1}) {
    const QRect box = InForm(At<ImageBox>(N::CoinSample, i), form);
    EXPECT_EQ(box.size(), QSize(32, 32));
    EXPECT_TRUE(form.rect().contains(box));
  }
  const Look look(&form);
  // One differing pixel at the centres is enough to tell that the two samples do not show the same
  // picture.
  EXPECT_NE(look.At(InForm(At<ImageBox>(N::CoinSample, 0), form).center()),
            look.At(InForm(At<ImageBox>(N::CoinSample, 1), form).center()));
}

// A desktop can force a window to any size, fixed or not, as a KWin rule
// does; beyond the layout the window then shows only its own grey, and the
// blank coin laid out below it stays unseen.
TEST_F(LayoutTest, ForcedLargerItShowsOnlyItsBackgroundBeyondTheLayout) {
  // Goes to the QWindow because QWidget::resize would clamp the size to the fixed minimum and
  // maximum. The new size reaches the widget through the event loop, so the test has to wait for
  // it.
  form.windowHandle()->resize(900, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == QSize(900, 600); }))
      << form.size().width() << " x " << form.size().height();
  const QRect blank = InForm(At<ImageBox>(N::CoinSample, 2), form);
  // Without these two checks the test could pass for the wrong reason: the blank coin has to lie
  // inside the enlarged window and still hold a picture, so that grey in its place means it is
  // really kept from view.
  ASSERT_TRUE(form.rect().contains(blank));
  EXPECT_NE(At<ImageBox>(N::CoinSample, 2)->picture(), nullptr);
  const Look look(&form);
  const QColor grey(192, 192, 192);
  // Counts the wrong pixels and checks once at the end, since 900 x 600 less 664 x 312 leaves
  // 332832 pixels outside the layout that could each fail.
  int other = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 900; ++x) {
      if (x >= 664 || y >= 312) other += look.At({x, y}) != grey;
    }
  }
  EXPECT_EQ(other, 0);
}

// Fixed in size, the window is never maximized or made full screen; asked
// to, whether by the desktop or by Qt's own title bar, it stays as it is.
TEST_F(LayoutTest, AMaximizeRequestLeavesTheWindowAsItIs) {
  const QRect before = form.geometry();
  for (Qt::WindowState grown : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
    SCOPED_TRACE(grown);
    form.windowHandle()->setWindowStates(grown);
    // Lets any change of state or size that the request set off arrive before the checks; looking
    // straight away could miss it.
    QApplication::processEvents();
    // The widget and its QWindow each report a state, so both are checked.
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    EXPECT_EQ(form.windowHandle()->windowStates(), Qt::WindowNoState);
    EXPECT_EQ(form.geometry(), before);
  }
}

TEST_F(LayoutTest, ControlsOfOneContainerNeverOverlapAndStayInside) {
  // Grouped by parent because geometry() is relative to the parent: only siblings can be compared
  // without mapping.
  std::map<QWidget*, std::vector<QWidget*>> byContainer;
  for (const auto& [address, w] : form.widgets()) byContainer[w->parentWidget()].push_back(w);
  for (const auto& [container, children] : byContainer) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      QWidget* a = children[i];
      // The blank sample lies below the window on purpose, so it is excused from staying inside,
      // but it still takes part in the overlap check.
      if (a != At(N::CoinSample, 2)) {
        EXPECT_TRUE(container->rect().contains(a->geometry())) << a->objectName().toStdString();
      }
      // Starting at i + 1 visits each pair once and never compares a control with itself.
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
    auto* caption = At<QLabel>(N::Label3, k);
    // Row 0 is the reference for each column, so a single row out of line fails under its own
    // trace number.
    EXPECT_EQ(right(caption), right(At<QLabel>(N::Label3, 0)));
    EXPECT_EQ(right(At<QLabel>(N::CountText, k)), right(At<QLabel>(N::CountText, 0)));
    EXPECT_EQ(right(At<QLabel>(N::ProbBox, k)), right(At<QLabel>(N::ProbBox, 0)));
    for (QLabel* label : {caption, At<QLabel>(N::CountText, k), At<QLabel>(N::ProbBox, k)}) {
      EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    }
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
  }
  // The widest values a run can write, bar the leading blank of " 32767".
  EXPECT_LE(At<QLabel>(N::CountText, 0)->fontMetrics().horizontalAdvance("32767"),
            At<QLabel>(N::CountText, 0)->width());
  EXPECT_LE(At<QLabel>(N::ProbBox, 0)->fontMetrics().horizontalAdvance("1.00"),
            At<QLabel>(N::ProbBox, 0)->width());
  // The captions outside the rows checked above; Label3(11) comes after the last tally row, 10.
  // Their height is allowed to exceed the label by one pixel.
  for (ControlRef address :
       {ControlRef{N::Label6}, ControlRef{N::Label2, 0}, ControlRef{N::Label2, 1},
        ControlRef{N::Label1}, ControlRef{N::Label3, 11}, ControlRef{N::Label5}}) {
    auto* label = form.widgets().At<QLabel>(address);
    const QFontMetrics metrics = label->fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << AddressText(address);
    EXPECT_LE(metrics.height(), label->height() + 1) << AddressText(address);
  }
}

TEST_F(LayoutTest, TallyFontIsABoldFixedPitchJapaneseGothic) {
  // QFontInfo tells which font is really in use, while QFont only tells what was asked for, so a
  // missing font that was silently replaced fails here.
  const QFontInfo tally(At<QLabel>(N::CountText, 0)->font());
  // Fixed pitch as the tally needs it: every digit, the blank and the point
  // one half of a full-width character.
  const QFontMetrics metrics(At<QLabel>(N::CountText, 0)->font());
  for (QChar ch : QStringLiteral("0123456789 .")) {
    // Doubling the narrow width avoids the rounding that halving an odd full width would bring: if
    // 枚 is 12 pixels wide, each of these characters must be exactly 6.
    EXPECT_EQ(metrics.horizontalAdvance(ch) * 2, metrics.horizontalAdvance(u'枚'))
        << int(ch.unicode());
  }
  EXPECT_EQ(tally.family(), "IPAGothic");
  EXPECT_TRUE(tally.bold());
  EXPECT_EQ(tally.pointSize(), 9);
  EXPECT_EQ(QFontInfo(At<QLabel>(N::ProbBox, 0)->font()).family(), tally.family());
  // Every other caption is Japanese-capable: no glyph falls back to a box.
  for (QLabel* label : {At<QLabel>(N::Label1), At<QLabel>(N::Label5), At<QLabel>(N::Label3, 10)}) {
    const QString family = QFontInfo(label->font()).family();
    EXPECT_TRUE(family.contains("IPA") || family.contains("CJK")) << family.toStdString();
    EXPECT_TRUE(QFontMetrics(label->font()).inFontUcs4(U'枚'));
  }
  EXPECT_TRUE(QFontMetrics(At<QPushButton>(N::StartButton)->font()).inFontUcs4(U'ス'));
}

// At start-up the window is made while the application's font is still
// Qt's default; the labels that size themselves to their text must measure
// it in the font they are drawn in, not in that default.
TEST(FormFonts, LabelsSizeThemselvesInTheFontTheyAreDrawnIn) {
  const QFont before = QApplication::font();
  QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
  // Declared before the form, so that the form, destroyed first, never outlives the sound and the
  // sweep it was given.
  CountingSound sound;
  HeldSweep sweep;
  Form1 form(sound, sweep);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  int sized = 0;
  for (const layout::ControlRow& row : layout::Form1Controls()) {
    auto* widget = form.widgets().At<QWidget>(row.address);
    const QString family = QFontInfo(widget->font()).family();
    EXPECT_TRUE(family == "IPAPGothic" || family == "IPAGothic")
        << AddressText(row.address) << " is in " << family.toStdString();
    // The font check above covers every row of the table; the size check below is only for labels
    // that size themselves.
    if (!(row.flags & layout::kAutoSize)) continue;
    ++sized;
    auto* label = form.widgets().At<QLabel>(row.address);
    // sizeHint is measured in the label's present font, so a label that was sized while it had
    // another font would normally differ from it.
    EXPECT_EQ(label->size(), label->sizeHint()) << AddressText(row.address);
  }
  // Keeps the loop from passing without having compared any size, as it would if no row carried
  // the flag.
  EXPECT_EQ(sized, 4);
  // The font belongs to the whole application, so later tests would otherwise inherit it.
  QApplication::setFont(before);
}

TEST_F(LayoutTest, TabGoesThroughButtonsBoxesAndBarsAndBack) {
  // The window opens with the focus on StartButton, so the first Tab lands on the control after
  // it. The bars follow from 10 down to 0, and the fifteenth Tab returns to StartButton, which
  // shows that the order is a closed ring.
  std::vector<std::string> expected{"ExitButton", "maisu", "AutoTrialNum"};
  for (int k = 10; k >= 0; --k) expected.push_back("CounterBar(" + std::to_string(k) + ")");
  expected.push_back("StartButton");
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Each key goes to whatever has the focus at that moment, so every step continues from the one
    // before.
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
  // Tally descriptions use the row's index as the number of heads, while coins are counted from
  // one: CoinPic(0) is こうか 1. Label1 stands for a plain caption, which has no description.
  const Case cases[] = {
      {At<QLabel>(N::CountText, 4), "おもてが 4まいの かいすう", QAccessible::StaticText},
      {At<QLabel>(N::ProbBox, 4), "おもてが 4まいの わりあい", QAccessible::StaticText},
      {At<PictureBox>(N::CounterBar, 4), "おもてが 4まいの ぼうぐらふ", QAccessible::Chart},
      {At<QLineEdit>(N::maisu), "こうかの まいすう", QAccessible::EditableText},
      {At<QLineEdit>(N::AutoTrialNum), "しこう かいすう", QAccessible::EditableText},
      {At<QPushButton>(N::StartButton), "じっけんを はじめる", QAccessible::Button},
      {At<QPushButton>(N::ExitButton), "しゅうりょう プログラムを おわる", QAccessible::Button},
      {At<ImageBox>(N::CoinPic, 0), "こうか 1", QAccessible::Graphic},
      {At<ImageBox>(N::CoinPic, 9), "こうか 10", QAccessible::Graphic},
      {At<ImageBox>(N::CoinSample, 2), "くうはくの みほん", QAccessible::Graphic},
      {At<QFrame>(N::Frame1), "そうさ", QAccessible::Grouping},
      {At<QFrame>(N::Frame3), "しゅうけい", QAccessible::Grouping},
      {At<QLabel>(N::Label1), "", QAccessible::StaticText},
  };
  for (const Case& test : cases) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(test.widget);
    // The query can return null, and the lines below dereference the result, so this must be an
    // ASSERT.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Description), test.description);
    EXPECT_EQ(a->role(), test.role) << test.description.toStdString();
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
  // Labels are read by their text, which an accessible name would hide;
  // the boxes and buttons by the labels that a sighted helper sees.
  for (QLabel* label : {At<QLabel>(N::CountText, 4), At<QLabel>(N::Label1)}) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
  }
  const std::pair<QWidget*, QString> named[] = {
      {At(N::maisu), "硬貨の枚数"},
      {At(N::AutoTrialNum), "試行回数"},
      {At(N::StartButton), "スタート"},
      {At(N::ExitButton), "終了"},
  };
  for (const auto& [widget, name] : named) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
  }
  // The run tests read which face a coin box shows from these same two names, so changing them
  // here means changing them there.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(At<ImageBox>(N::CoinSample, 0))
                ->text(QAccessible::Name),
            "おもて");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(At<ImageBox>(N::CoinSample, 1))
                ->text(QAccessible::Name),
            "うら");
}

}  // namespace
}  // namespace morvesta::testing
