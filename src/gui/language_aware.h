// Every window that copies its captions from the text table implements Set_Lang; the main
// window's Change_Language runs it on each such window after a language switch.
#pragma once

namespace orv::gui {

class LanguageAware {
 public:
  virtual ~LanguageAware() = default;
  // Copies the window's captions, hints and column titles from the text table.
  virtual void Set_Lang() = 0;
};

}  // namespace orv::gui
