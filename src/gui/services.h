// What the windows ask of the outside world goes through small interfaces: message boxes, opening
// a web address. Production uses the real ones; tests inject recorders and answer questions.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QMessageBox;
class QWidget;

namespace orv {
class TextTable;
}

namespace orv::gui {

struct AppContext;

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

// QMessageBox with the error, question and information icons, over `parent`. The titles come from
// the text table in the language loaded when the box shows: text 1850 "Error", 1851 "Confirm" and
// 12 "Information".
class MessageBoxPrompter : public Prompter {
 public:
  // `texts` is the program's text table (nullptr: the built-in English texts).
  explicit MessageBoxPrompter(const TextTable* texts = nullptr) : texts_(texts) {}
  void use_texts(const TextTable* texts) { texts_ = texts; }

  void error(QWidget* parent, const QString& text) override;
  bool question(QWidget* parent, const QString& text) override;
  void information(QWidget* parent, const QString& text) override;

  enum class Kind { Error, Question, Information };
  // The box that error, question and information show, not shown yet.
  std::unique_ptr<QMessageBox> make_box(Kind kind, QWidget* parent, const QString& text) const;

 private:
  const TextTable* texts_;
};

// The context's prompter, or the real boxes with the context's texts when none was given. Every
// window shows its messages through it.
Prompter& window_prompter(const AppContext& ctx);

// The error boxes of a window that reads its document while it is being shown. A box opened from
// the show handler would come before the window, in a corner of the screen: these wait until the
// window is on the screen and then show over it, in order. The window calls show_kept() after
// QDialog::setVisible(true).
class MessagesOverWindow {
 public:
  MessagesOverWindow(const AppContext& ctx, QWidget* window) : ctx_(ctx), window_(window) {}

  // At once when the window is on the screen; otherwise kept for show_kept().
  void error(const QString& text);
  void show_kept();

 private:
  const AppContext& ctx_;
  QWidget* window_;
  QStringList kept_;
};

// Whether the window has been put on the screen (not only marked visible, as it is already in its
// show handler).
bool is_on_screen(const QWidget* window);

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
