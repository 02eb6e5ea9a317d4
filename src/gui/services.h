// What the windows ask of the outside world goes through small interfaces: message boxes, opening
// a web address. Production uses the real ones; tests inject recorders and answer questions.
#pragma once

#include <QString>

class QWidget;

namespace orv::gui {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A modal error box with one OK button.
  virtual void error(QWidget* parent, const QString& text) = 0;
  // A modal question with Yes and No; true for Yes.
  virtual bool question(QWidget* parent, const QString& text) = 0;
  // A modal information box with one OK button.
  virtual void information(QWidget* parent, const QString& text) = 0;
};

// QMessageBox with the error, question and information icons.
class MessageBoxPrompter : public Prompter {
 public:
  void error(QWidget* parent, const QString& text) override;
  bool question(QWidget* parent, const QString& text) override;
  void information(QWidget* parent, const QString& text) override;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const QString& url) = 0;
};

// The desktop's default browser.
class DesktopUrlOpener : public UrlOpener {
 public:
  void open(const QString& url) override;
};

}  // namespace orv::gui
