/*
 * Implements the message boxes and the URL opener behind the window interfaces. make_box builds
 * every QMessageBox, and its title, icon, buttons and button captions all follow the Kind. Texts
 * come from the table when one is set and from built-in English otherwise. window_prompter hands
 * out the context's injected prompter or one shared MessageBoxPrompter. MessagesOverWindow holds
 * errors back until its window is really on the screen.
 */
#include "gui/services.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QWindow>

#include "core/text/text_table.h"
#include "gui/app_context.h"
#include "gui/look.h"

namespace orv::gui {
namespace {

// Indices into the text table for box titles and button captions.
constexpr int kErrorTitle = 1850;
constexpr int kConfirmTitle = 1851;
constexpr int kInformationTitle = 12;
constexpr int kOkButton = 28;
constexpr int kYesButton = 1837;
constexpr int kNoButton = 1838;

// The picture of a box of `kind`, of the program's own set (resources/icons/).
QString message_picture(MessageBoxPrompter::Kind kind) {
  // Information, and any value outside the three kinds, falls through to the information picture.
  switch (kind) {
    case MessageBoxPrompter::Kind::Error:
      return QStringLiteral(":/icons/error.svg");
    case MessageBoxPrompter::Kind::Question:
      return QStringLiteral(":/icons/question.svg");
    case MessageBoxPrompter::Kind::Information:
      break;
  }
  return QStringLiteral(":/icons/info.svg");
}

}  // namespace

std::unique_ptr<QMessageBox> MessageBoxPrompter::make_box(Kind kind, QWidget* parent,
                                                          const QString& text) const {
  const int title = kind == Kind::Error      ? kErrorTitle
                    : kind == Kind::Question ? kConfirmTitle
                                             : kInformationTitle;
  auto text_of = [this](int index) {
    return QString::fromStdString(texts_ != nullptr ? texts_->text(index)
                                                    : std::string(english_text(index)));
  };
  const QString caption = text_of(title);
  const QMessageBox::Icon icon = kind == Kind::Error      ? QMessageBox::Critical
                                 : kind == Kind::Question ? QMessageBox::Question
                                                          : QMessageBox::Information;
  const QMessageBox::StandardButtons buttons =
      kind == Kind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, parent);
  // The picture from the program's own set, as on its buttons and in Find, not the style's.
  const qreal ratio = parent != nullptr ? parent->devicePixelRatioF() : 1.0;
  box->setIconPixmap(picture(message_picture(kind), 40, 40, ratio));
  box->setProperty("orv_kind", static_cast<int>(kind));
  // The buttons speak the program's language too, not the toolkit's.
  if (kind == Kind::Question) {
    box->button(QMessageBox::Yes)->setText(text_of(kYesButton));
    box->button(QMessageBox::No)->setText(text_of(kNoButton));
  } else {
    box->button(QMessageBox::Ok)->setText(text_of(kOkButton));
  }
  return box;
}

void MessageBoxPrompter::error(QWidget* parent, const QString& text) {
  // Each box lives only for its exec call, and the unique_ptr deletes it afterwards.
  make_box(Kind::Error, parent, text)->exec();
}

bool MessageBoxPrompter::question(QWidget* parent, const QString& text) {
  return make_box(Kind::Question, parent, text)->exec() == QMessageBox::Yes;
}

void MessageBoxPrompter::information(QWidget* parent, const QString& text) {
  make_box(Kind::Information, parent, text)->exec();
}

Prompter& window_prompter(const AppContext& ctx) {
  if (ctx.services.prompter != nullptr) return *ctx.services.prompter;
  // One box prompter is shared by every context, and each call points it at the calling context's
  // texts, so the latest caller's table is used.
  static MessageBoxPrompter boxes;
  boxes.use_texts(&ctx.texts);
  return boxes;
}

bool is_on_screen(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  // isVisible is already true inside a show handler, so the native window handle must also exist
  // and be visible.
  return window->isVisible() && handle != nullptr && handle->isVisible();
}

void MessagesOverWindow::error(const QString& text) {
  if (is_on_screen(window_)) {
    window_prompter(ctx_).error(window_, text);
  } else {
    // Texts are kept in arrival order for show_kept.
    kept_.append(text);
  }
}

void MessagesOverWindow::show_kept() {
  // std::exchange empties kept_ before the loop, so the list being walked cannot change while the
  // modal boxes run, and each kept text is shown once.
  const QStringList texts = std::exchange(kept_, {});
  for (const QString& text : texts)
    window_prompter(ctx_).error(window_, text);
}

// The text is handed to QUrl as is and opened by whatever the desktop uses for its scheme.
void DesktopUrlOpener::open(const QString& url) {
  QDesktopServices::openUrl(QUrl(url));
}

}  // namespace orv::gui
