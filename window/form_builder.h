// Makes the window's widgets from the layout table and hands them back by
// address. Events, and what the controls do at run time, belong to Form1 and
// the window operations.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstddef>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "window/image_box.h"
#include "window/layout_table.h"
#include "window/picture_box.h"
#include "window/sample_pictures.h"

namespace morvesta {

class FormWidgets;

// Builds `controls` on `form`, in table order, sets their tab order and
// gives the image boxes their first pictures. Throws std::logic_error if two
// rows share an address.
FormWidgets BuildForm(QWidget& form, std::span<const layout::ControlRow> controls,
                      const SamplePictures& samples);

// Makes each caption the buddy of its box and names the box after the
// caption's words, without the colon and blanks that end it on screen.
void SetCaptions(const FormWidgets& widgets, std::span<const layout::CaptionRow> captions);

// The widgets of a built window by address: how Form1, the window operations
// and the tests find a control. The widgets belong to the form they were
// built on.
class FormWidgets {
 public:
  // The widget at `address`, as the class its kind is built as: QFrame,
  // QLabel, QLineEdit, QPushButton, PictureBox or ImageBox. Throws
  // std::out_of_range if no control has that address or it is of another
  // class.
  template <typename T = QWidget>
  T* At(ControlRef address) const {
    const auto found = byAddress_.find(address);
    if (found == byAddress_.end()) {
      throw std::out_of_range("no control " + AddressText(address));
    }
    T* widget = qobject_cast<T*>(found->second);
    if (!widget) {
      throw std::out_of_range(AddressText(address) + " is not a " +
                              T::staticMetaObject.className());
    }
    return widget;
  }

  // Every control built as a T, or as a class derived from it, in the
  // order of the addresses.
  template <typename T>
  std::vector<T*> All() const {
    std::vector<T*> found;
    for (const auto& [address, widget] : byAddress_) {
      if (T* built = qobject_cast<T*>(widget)) found.push_back(built);
    }
    return found;
  }

  // Every control with its address, in the order of the addresses.
  auto begin() const { return byAddress_.begin(); }
  auto end() const { return byAddress_.end(); }
  std::size_t size() const { return byAddress_.size(); }

 private:
  friend FormWidgets BuildForm(QWidget&, std::span<const layout::ControlRow>,
                               const SamplePictures&);

  std::map<ControlRef, QWidget*> byAddress_;
};

// Twips to pixels, rounding each edge so that boxes that abut in twips abut
// on screen too.
QRect TwipsToPixels(int left, int top, int width, int height);

}  // namespace morvesta
