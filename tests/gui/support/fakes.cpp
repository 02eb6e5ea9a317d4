/*
 * Implements the recording doubles and the test shell. The prompter logs each box along with
 * whether its parent's window was on screen, and it takes queued answers for questions. The HTTP
 * fake records each address and answers on a later event-loop turn. TestShell wires these services
 * into a context that points at its temporary program folder; start() then builds the windows from
 * that context. when_shown polls a widget so that a test can act inside a modal dialog's exec().
 */
#include "gui/support/fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <fstream>

namespace orv::gui::test {

namespace {

// A null parent counts as not on the screen; otherwise the parent's top-level window, not the
// widget itself, is passed to is_on_screen.
bool on_screen(const QWidget* parent) {
  return parent != nullptr && is_on_screen(parent->window());
}

}  // namespace

void RecordingPrompter::error(QWidget* parent, const QString& text) {
  boxes.push_back({Kind::Error, text, parent, on_screen(parent)});
}

bool RecordingPrompter::question(QWidget* parent, const QString& text) {
  // The box is recorded before the answer is taken, so a question with no queued answer still
  // appears in boxes.
  boxes.push_back({Kind::Question, text, parent, on_screen(parent)});
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void RecordingPrompter::information(QWidget* parent, const QString& text) {
  boxes.push_back({Kind::Information, text, parent, on_screen(parent)});
}

QStringList RecordingPrompter::texts(Kind kind) const {
  QStringList out;
  for (const Box& box : boxes) {
    if (box.kind == kind) out.append(box.text);
  }
  return out;
}

void FakeHttpGetter::get(const QString& url, Done done) {
  urls.append(url);
  // The reply is captured when get() is called, so changing `reply` later does not alter an answer
  // already pending; the zero-delay single shot defers done until the event loop runs.
  QTimer::singleShot(0, [reply = reply, done = std::move(done)] { done(reply); });
}

void when_shown(QWidget* widget, std::function<void()> action, int timeout_ms) {
  auto* timer = new QTimer;
  // Shared by the lambda's copies so every tick adds to the same total after this function has
  // returned.
  auto waited = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, widget, action, waited, timeout_ms] {
    *waited += 10;
    // With the default 5000 ms the timer gives up on the 501st tick, since waited must exceed
    // timeout_ms (5010 > 5000).
    if (widget->isVisible()) {
      // Stopped before action runs, so a nested event loop inside action cannot fire this tick
      // again; the unparented timer is freed by deleteLater.
      timer->stop();
      timer->deleteLater();
      action();
    } else if (*waited > timeout_ms) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

void click_check_box(QCheckBox* box) {
  // Clicks 6 px from the left edge at half height, where the indicator sits, instead of QTest's
  // default of the widget's centre.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

TestShell::TestShell(ProductType type) {
  ctx.product_type = type;
  ctx.maker_url = "http://127.0.0.1:9";
  ctx.folders.program = dir.path().toStdString();
  ctx.services.prompter = &prompter;
  ctx.services.opener = &opener;
  ctx.services.http = &http;
}

TestShell::~TestShell() {
  // Destroys the windows before the other members, while the prompter, opener, HTTP fake and
  // folder they reference still exist.
  windows.reset();
}

TestShell& TestShell::start(const WindowSetOptions& options) {
  windows = create_windows(ctx, options);
  return *this;
}

std::filesystem::path TestShell::program() const {
  return dir.path().toStdString();
}

void TestShell::write(const std::filesystem::path& relative, const std::string& bytes) const {
  const std::filesystem::path path = program() / relative;
  std::filesystem::create_directories(path.parent_path());
  // Truncates any existing file and writes the bytes unchanged in binary mode.
  std::ofstream(path, std::ios::binary) << bytes;
}

bool TestShell::copy_shipped_language(const std::string& file_name) const {
  const std::filesystem::path source =
      std::filesystem::path(ORVENDAL_SOURCE_DIR) / "resources" / "LANGUAGE" / file_name;
  // Returns false without creating LANGUAGE when the shipped file is absent.
  if (!std::filesystem::exists(source)) return false;
  std::filesystem::create_directories(language());
  std::filesystem::copy_file(source, language() / file_name,
                             std::filesystem::copy_options::overwrite_existing);
  return true;
}

}  // namespace orv::gui::test
