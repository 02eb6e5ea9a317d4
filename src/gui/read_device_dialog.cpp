/*
 * Builds the "Read from device" dialog and runs one read at a time in three steps. Btn_ReadClick
 * checks the address and creates the configuration folder. An optional echo ping then confirms the
 * gateway. Finally start_read reads the product's configuration area on a QThread, which posts
 * progress and its result back to the dialog's thread with queued calls. run_ numbers each attempt
 * so that a late answer of an earlier attempt is dropped; cancel_ is the only member the worker
 * reads; and folder_ stays set only while a configuration is half made, so fail and the destructor
 * can remove it.
 */
#include "gui/read_device_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <system_error>

#include "core/decompile/decompile.h"
#include "core/projects/projects.h"
#include "core/update/update_session.h"
#include "core/update/updater_params.h"
#include "gui/echo.h"
#include "gui/look.h"
#include "gui/services.h"
#include "gui/widgets/default_button.h"
#include "gui/widgets/octet_keys.h"

namespace orv::gui {

TFReadDevice::TFReadDevice(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("FReadDevice"));
  apply_window_look(this);

  L_IP_Address = new QLabel(this);
  L_IP_Address->setObjectName(QStringLiteral("L_IP_Address"));
  // The last address used, as the Update Device window shows it.
  auto* octets =
      make_octet_row(this, {&E_IP1, &E_IP2, &E_IP3, &E_IP4}, ctx_.settings.Last_IP_Address);

  L_Name = new QLabel(this);
  L_Name->setObjectName(QStringLiteral("L_Name"));
  E_Name = new QLineEdit(this);
  E_Name->setObjectName(QStringLiteral("E_Name"));
  PB_Read = new QProgressBar(this);
  PB_Read->setObjectName(QStringLiteral("PB_Read"));
  PB_Read->setRange(0, 100);
  PB_Read->setValue(0);
  L_Status = new QLabel(this);
  L_Status->setObjectName(QStringLiteral("L_Status"));
  L_Status->setWordWrap(true);

  Btn_Read = make_button(this, "Btn_Read", Glyph::Open);
  Btn_Read->setFixedSize(96, 30);
  Btn_Cancel = make_button(this, "Btn_Cancel", Glyph::Cancel);
  Btn_Cancel->setFixedSize(96, 30);
  connect(Btn_Read, &QPushButton::clicked, this, [this] { Btn_ReadClick(); });
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  make_default_button(this, Btn_Read);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Btn_Read);
  buttons->addWidget(Btn_Cancel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->addWidget(L_IP_Address);
  layout->addLayout(octets);
  layout->addSpacing(6);
  layout->addWidget(L_Name);
  layout->addWidget(E_Name);
  layout->addSpacing(6);
  layout->addWidget(PB_Read);
  layout->addWidget(L_Status);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(380, 260);
  // Set_Lang runs last because it writes into every label and button made above, which are still
  // null before they are created.
  Set_Lang();
}

// The worker's lambda captures this and reads cancel_, so the thread is told to stop and joined
// before it is deleted.
TFReadDevice::~TFReadDevice() {
  if (worker_) {
    cancel_ = true;
    worker_->wait();
    delete worker_;
  }
  // Closed during a read (its answer never arrives now): the half-made configuration goes.
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

void TFReadDevice::Set_Lang() {
  setWindowTitle(ctx_.text(1761));
  L_IP_Address->setText(ctx_.text(1762));
  L_Name->setText(ctx_.text(1763));
  Btn_Read->setText(ctx_.text(1764));
  Btn_Cancel->setText(ctx_.text(37));
}

// Btn_Cancel is left enabled so that reject can still cancel a running read; busy_ is also what
// the ping callback and reject test.
void TFReadDevice::set_busy(bool busy) {
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{E_IP1, E_IP2, E_IP3, E_IP4, E_Name, Btn_Read})
    w->setEnabled(!busy);
}

void TFReadDevice::Btn_ReadClick() {
  // A second click while a read is running is ignored.
  if (busy_) return;
  const std::string typed =
      join_ip_octets(E_IP1->text().toStdString(), E_IP2->text().toStdString(),
                     E_IP3->text().toStdString(), E_IP4->text().toStdString());
  const auto address = parse_device_address(typed);
  // When the joined octets do not parse as an address, text 71 is shown and focus returns to the
  // first octet; nothing is created.
  if (!address) {
    window_prompter(ctx_).error(this, ctx_.text(71));
    E_IP1->setFocus();
    return;
  }
  // The address is kept in its formatted form, so the status lines and the re-parse in start_read
  // use the same text.
  address_ = QString::fromStdString(format_device_address(*address));
  // New Configuration's rules; the folder exists from here on and goes again on any failure.
  const CreateResult created =
      create_configuration(ctx_.folders.projects, E_Name->text().toStdString());
  if (created.refusal != NameRefusal::None) {
    // The refusal's enum value doubles as the index of its message text.
    window_prompter(ctx_).error(this, ctx_.text(static_cast<int>(created.refusal)));
    E_Name->setFocus();
    return;
  }
  folder_ = created.folder;
  // The typed address is remembered once both checks have passed, before the device has answered.
  ctx_.settings.Last_IP_Address = typed;
  set_busy(true);
  cancel_ = false;
  PB_Read->setValue(0);
  L_Status->setText(ctx_.text(1766) + address_);
  // Each attempt gets a new run number. The ping callback captures it and is ignored when the
  // dialog is gone, when run_ has moved on (cancel or a later attempt), or when the dialog is no
  // longer busy.
  const int run = ++run_;
  // Without an echo service the ping step is skipped and the read starts at once.
  if (ctx_.services.echo == nullptr) return start_read();
  ctx_.services.echo->echo(address_,
                           [window = QPointer<TFReadDevice>(this), run](const EchoResult& result) {
                             if (window && window->run_ == run && window->busy_)
                               window->ping_answered(result);
                           });
}

// Found continues with the read and NotFound fails with the address. Any other outcome adds a
// reason: the table text plus its suffix when result.text is 0 or more, otherwise the raw detail
// string.
void TFReadDevice::ping_answered(const EchoResult& result) {
  if (result.outcome == EchoOutcome::Found) return start_read();
  if (result.outcome == EchoOutcome::NotFound) return fail(ctx_.text(1767) + address_);
  QString why = result.text >= 0 ? ctx_.text(result.text) + QString::fromStdString(result.suffix)
                                 : QString::fromStdString(result.detail);
  fail(ctx_.text(1767) + address_ + QStringLiteral(": ") + why);
}

void TFReadDevice::start_read() {
  L_Status->setText(ctx_.text(1768) + address_);
  const auto area = updater::configuration_area(ctx_.product_type);
  // A product type without a configuration area fails before any thread is made.
  if (!area) return fail(ctx_.text(1769) + address_);
  updater::MemoryRead read;
  read.address = *parse_device_address(address_.toStdString());
  read.start = area->start;
  read.length = area->length;
  // The worker gets a copy of the run number, and its result is delivered only while run_ still
  // has that value.
  const int run = run_;
  worker_ = QThread::create([this, read, run] {
    updater::SessionEvents events;
    // Widgets may only be touched on the dialog's thread, so each progress step reaches the bar
    // through a queued call.
    events.progress = [this](int, int percent) {
      QMetaObject::invokeMethod(
          this, [this, percent] { PB_Read->setValue(percent); }, Qt::QueuedConnection);
    };
    // The read polls this to stop early; reject and the destructor set it.
    events.cancelled = [this] { return cancel_.load(); };
    auto bytes = updater::read_device_memory(read, events);
    const bool ok = static_cast<bool>(bytes);
    // On failure the image is empty and why carries the error's message; on success why stays
    // empty.
    std::vector<uint8_t> image = ok ? std::move(*bytes) : std::vector<uint8_t>{};
    const QString why = ok ? QString() : QString::fromStdString(bytes.error().message);
    QMetaObject::invokeMethod(
        this,
        [this, ok, image = std::move(image), why, run] {
          if (run == run_) read_done(ok, image, why);
        },
        Qt::QueuedConnection);
  });
  worker_->start();
}

// Runs on the dialog's thread after the worker posted its result, so wait returns as soon as the
// thread function has finished; the thread object is freed before any outcome is handled.
void TFReadDevice::read_done(bool ok, const std::vector<uint8_t>& bytes, const QString& why) {
  if (worker_) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  // A cancel wins over the result. The folder is removed with no box shown (the text is empty),
  // and the dialog closes as rejected, which reject had put off until now.
  if (cancel_) {
    fail(QString());
    QDialog::reject();
    return;
  }
  if (!ok) return fail(ctx_.text(1769) + address_ + QStringLiteral(": ") + why);
  PB_Read->setValue(100);
  L_Status->setText(ctx_.text(1770));
  // A set Status means the configuration could not be written; the half-made folder goes and the
  // reason is shown with the address.
  if (const Status st = fill_configuration_from_image(folder_, ctx_.product_type, bytes)) {
    return fail(ctx_.text(1771) + address_ + QStringLiteral(": ") +
                QString::fromStdString(st->message));
  }
  // The name handed back is the folder's last path component. Clearing folder_ before accept keeps
  // fail and the destructor from deleting the finished configuration.
  Name_Conf = QString::fromStdString(folder_.filename().string());
  folder_.clear();
  set_busy(false);
  accept();
}

// remove_all errors are swallowed through the error_code. An empty text clears the status line and
// shows no box, which is what the cancel paths rely on.
void TFReadDevice::fail(const QString& text) {
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
  set_busy(false);
  PB_Read->setValue(0);
  L_Status->setText(text);
  if (!text.isEmpty()) window_prompter(ctx_).error(this, text);
}

// Esc, the Cancel button and the window's close button all end here.
void TFReadDevice::reject() {
  if (busy_) {
    // The read stops at its next step; the dialog closes when it has.
    cancel_ = true;
    // With no worker yet the attempt is still waiting for the ping, so the dialog closes at once;
    // with a worker, read_done closes it after the thread returns.
    if (worker_ == nullptr) {
      ++run_;  // the ping's answer is dropped
      fail(QString());
      QDialog::reject();
    }
    return;
  }
  QDialog::reject();
}

}  // namespace orv::gui
