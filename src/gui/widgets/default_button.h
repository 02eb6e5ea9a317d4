// Enter in a dialog: it presses the button that has the focus, and otherwise the dialog's default
// button (OK where there is one), as in every dialog of the desktop.
#pragma once

#include <QDialog>
#include <QPushButton>

namespace orv::gui {

// Makes `button` the default of `dialog`; every push button of the dialog created so far takes
// Enter while it has the focus.
inline void make_default_button(QDialog* dialog, QPushButton* button) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    b->setAutoDefault(true);
  button->setDefault(true);
}

}  // namespace orv::gui
