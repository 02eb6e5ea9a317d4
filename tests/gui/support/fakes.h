// Test doubles of the windows' services and a whole program shell in a temporary program folder,
// shared by every window test.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "gui/app_context.h"
#include "gui/http_getter.h"
#include "gui/services.h"
#include "gui/window_set.h"

class QCheckBox;
class QWidget;

namespace orv::gui::test {

// Records every box instead of showing it; questions take their answers from a queue.
class RecordingPrompter : public Prompter {
 public:
  enum class Kind { Error, Question, Information };
  struct Box {
    Kind kind;
    QString text;
    QWidget* parent = nullptr;
    bool parent_on_screen = false;  // the parent window was on the screen when the box came
  };

  void error(QWidget* parent, const QString& text) override;
  bool question(QWidget* parent, const QString& text) override;
  void information(QWidget* parent, const QString& text) override;

  // Answers for the next questions, first in first out; an empty queue answers No.
  void answer(bool yes) { answers.push_back(yes); }

  // The texts of the boxes of one kind, in order.
  QStringList errors() const { return texts(Kind::Error); }
  QStringList questions() const { return texts(Kind::Question); }
  QStringList informations() const { return texts(Kind::Information); }
  QStringList texts(Kind kind) const;
  void clear() { boxes.clear(); }

  std::vector<Box> boxes;
  std::deque<bool> answers;
};

// Records the addresses it is asked to open.
class RecordingUrlOpener : public UrlOpener {
 public:
  void open(const QString& url) override { urls.append(url); }
  QStringList urls;
};

// Answers every GET with `reply` (after the event loop turns, as the real client does) and
// records the addresses.
class FakeHttpGetter : public HttpGetter {
 public:
  void get(const QString& url, Done done) override;
  QString reply;
  QStringList urls;
};

// Runs `action` once `widget` is visible (a modal dialog inside exec()); gives up after
// `timeout_ms`. Call it before the click that opens the dialog.
void when_shown(QWidget* widget, std::function<void()> action, int timeout_ms = 5000);

// Clicks the indicator of a check box (a click beyond the end of its caption does nothing).
void click_check_box(QCheckBox* box);

// A program folder in a temporary directory, the recording services, a context and, once
// start() has run, the whole set of windows.
class TestShell {
 public:
  explicit TestShell(ProductType type = 4);
  ~TestShell();

  // Creates the windows (the start-up runs now). Files placed into program() before are seen.
  TestShell& start(const WindowSetOptions& options = {});

  std::filesystem::path program() const;
  std::filesystem::path projects() const { return program() / "PROJECTS"; }
  std::filesystem::path language() const { return program() / "LANGUAGE"; }
  std::filesystem::path settings_file() const { return program() / "Orvendal.xml"; }

  // Writes a file (creating its folders) below the program folder.
  void write(const std::filesystem::path& relative, const std::string& bytes) const;
  // Copies a shipped file of resources/LANGUAGE into LANGUAGE; false when it is not there.
  bool copy_shipped_language(const std::string& file_name) const;

  TFOrvendaleFirmWare& main() const { return windows->main(); }

  QTemporaryDir dir;
  RecordingPrompter prompter;
  RecordingUrlOpener opener;
  FakeHttpGetter http;
  AppContext ctx;
  std::unique_ptr<WindowSet> windows;
};

// Every path below `root`, to prove that a window created, removed or renamed nothing there.
inline std::set<std::filesystem::path> paths_under(const std::filesystem::path& root) {
  std::set<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    paths.insert(entry.path());
  return paths;
}

}  // namespace orv::gui::test
