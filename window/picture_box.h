// Gives the program a surface to draw bars on: what is drawn is kept in a memory
// image of its inner area, so it survives being covered. Drawing is in twips
// and reaches the screen at the next Refresh.
#pragma once

#include <QFrame>
#include <QImage>
#include <optional>

#include "platform/window_ops.h"

namespace morvesta {

class PictureBox final : public QFrame {
  Q_OBJECT

 public:
  PictureBox(QWidget* parent, Colour back);

  // The inner area, in twips.
  float DrawingWidth() const;
  float DrawingHeight() const;

  // Erases every drawing to the back colour.
  void Clear();
  // Fills the rectangle with corners (x1, y1) and (x2, y2), in twips, edges
  // included: even a box thinner than a pixel covers one pixel.
  void FillBox(float x1, float y1, float x2, float y2, Colour colour);

  // The drawing as it stands, one pixel per device pixel.
  const QImage& Drawing() const { return drawing_; }

  // Shows the box marked, for as long as it is, over whatever is drawn:
  // what is drawn in a lighter shade, the rest of the box tinted. The
  // drawing itself stays as it is, so the box looks as before once it is
  // no longer marked.
  void SetMarked(bool marked);
  bool marked() const { return marked_; }

  // The length that a bar of `share` of the box would have, marked by a
  // dark line across the box, over whatever is drawn; none, no line.
  void SetTheoryMark(std::optional<double> share);
  std::optional<double> theoryMark() const { return theoryMark_; }
  // Shows the box marked as SetMarked does, with a band from the left edge
  // to the length of `share` through its middle, for as long as it is;
  // none, not so marked.
  void SetTheoryMarked(std::optional<double> share);
  std::optional<double> theoryMarked() const { return theoryMarked_; }

  // What a screen reader says of the bar and the count it reads as the
  // bar's value. Both are read from here whenever a screen reader asks;
  // nothing is sent to it (TallyReadings tells it what it needs to hear).
  void SetReading(const QString& spoken, int count);
  const QString& reading() const { return reading_; }
  int count() const { return count_; }
  // Tells a screen reader that the bar reads anew, as a change of its
  // value: Orca then shows the focused bar's new reading on the braille
  // display.
  void TellReadingChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Remakes the memory image for the box's size and pixel ratio.
  void EnsureDrawing();
  // Where the theory's line of `share` lies, in logical pixels of the
  // inner area: its two columns start here.
  int TheoryMarkLeft(double share) const;

  QColor back_;
  QImage drawing_;
  bool marked_ = false;
  std::optional<double> theoryMark_;
  std::optional<double> theoryMarked_;
  QString reading_;
  int count_ = 0;
};

QColor ToQColor(Colour colour);

}  // namespace morvesta
