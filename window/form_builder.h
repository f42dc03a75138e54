// Makes the window's widgets from the layout table and hands back the working
// controls by name. Events, and what the controls do at run time, belong to
// Form1 and the window operations.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <span>
#include <vector>

#include "window/image_box.h"
#include "window/layout_table.h"
#include "window/picture_box.h"
#include "window/sample_pictures.h"

namespace morvesta {

// The working controls by name and index, for the window operations and the
// tests; the widgets themselves belong to the form they were built on.
struct FormControls {
  std::array<QLabel*, 11> countText{};
  std::array<QLabel*, 11> probBox{};
  std::array<PictureBox*, 11> counterBar{};
  std::array<ImageBox*, 10> coinPic{};
  std::array<ImageBox*, 3> coinSample{};
  QLineEdit* autoTrialNum = nullptr;
  QLineEdit* maisu = nullptr;
  QPushButton* startButton = nullptr;
  QPushButton* exitButton = nullptr;
  // Every widget, in the order of the table it was built from.
  std::vector<QWidget*> all;
};

// Twips to pixels, rounding each edge so that boxes that abut in twips abut
// on screen too.
QRect TwipsToPixels(int left, int top, int width, int height);

// Builds `controls` on `form`, in table order, sets their tab order and
// gives the image boxes their first pictures.
FormControls BuildForm(QWidget& form, std::span<const layout::ControlRow> controls,
                       const SamplePictures& samples);

}  // namespace morvesta
