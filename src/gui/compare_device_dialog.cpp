/*
 * Compares the open configuration folder with what a gateway holds and shows the outcome.
 * default_gateway_reader wraps compare::load_gateway in a GatewayReader. compare_with_gateway
 * loads the folder first, then runs the reader on a worker thread while a local event loop and a
 * busy dialog keep the window responsive. show_differences_with_gateway turns a failure into an
 * error box, or fills a CompareDialog and runs it modally. TFCompareDevice builds the address from
 * its four octet edits, stores it in the settings and hands it, with its own reader, to
 * show_differences_with_gateway.
 */
#include "gui/compare_device_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <optional>

#include "core/update/updater_params.h"
#include "gui/compare_dialog.h"
#include "gui/look.h"
#include "gui/services.h"
#include "gui/widgets/octet_keys.h"

namespace orv::gui {

GatewayReader default_gateway_reader() {
  return [](const std::array<uint8_t, 4>& address, ProductType type) {
    return compare::load_gateway(address, type);
  };
}

Result<compare::Comparison> compare_with_gateway(AppContext& ctx,
                                                 const std::array<uint8_t, 4>& address,
                                                 const GatewayReader& reader) {
  auto folder = compare::load_folder(ctx.Conf_Folder, ctx.product_type);
  // The folder is read first, so a folder that cannot be read returns its error without the
  // gateway ever being contacted.
  if (!folder) return folder.error();
  // The read takes seconds: a worker thread, and a busy indicator that keeps the window alive.
  std::optional<Result<compare::Side>> gateway;
  QEventLoop loop;
  const ProductType type = ctx.product_type;
  // gateway and reader are captured by reference; this holds because the function does not return
  // before worker->wait() below.
  QThread* worker = QThread::create(
      [&gateway, &reader, address, type] { gateway.emplace(reader(address, type)); });
  // finished is emitted by the worker; the connection to the loop quits loop.exec() on the
  // user-interface thread.
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  QProgressDialog busy(ctx.text(1768) + QString::fromStdString(format_device_address(address)),
                       QString(), 0, 0, QApplication::activeWindow());
  busy.setObjectName(QStringLiteral("PD_Compare"));
  busy.setWindowModality(Qt::WindowModal);
  // A range of 0 to 0 gives a busy indicator without a percentage; it appears only when the read
  // lasts longer than 300 ms.
  busy.setMinimumDuration(300);
  worker->start();
  loop.exec();
  // The thread must have fully ended before it is deleted.
  worker->wait();
  delete worker;
  busy.reset();
  // An unset result gives "no answer"; a set but failed result passes on the reader's own error.
  if (!gateway || !*gateway) return gateway ? gateway->error() : make_error("no answer");
  // The folder is side A and the gateway side B.
  return compare::compare_sides(*folder, **gateway, type, ctx.texts);
}

void show_differences_with_gateway(AppContext& ctx, QWidget* parent,
                                   const std::array<uint8_t, 4>& address,
                                   const GatewayReader& reader) {
  auto comparison = compare_with_gateway(ctx, address, reader);
  if (!comparison) {
    window_prompter(ctx).error(parent,
                               ctx.text(1698) + QString::fromStdString(comparison.error().message));
    return;
  }
  CompareDialog dialog(ctx, parent);
  // Side A is named by the last component of the configuration folder's path, side B by the dotted
  // address.
  dialog.show_comparison(*comparison, QString::fromStdString(ctx.Conf_Folder.filename().string()),
                         QString::fromStdString(format_device_address(address)));
  dialog.exec();
}

TFCompareDevice::TFCompareDevice(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("FCompareDevice"));
  apply_window_look(this);
  auto* layout = new QVBoxLayout(this);
  L_IP_Address = new QLabel(this);
  L_IP_Address->setObjectName(QStringLiteral("L_IP_Address"));
  layout->addWidget(L_IP_Address);
  layout->addLayout(
      make_octet_row(this, {&E_IP1, &E_IP2, &E_IP3, &E_IP4}, ctx_.settings.Last_IP_Address));
  auto* buttons = new QHBoxLayout;
  Btn_Compare = new QPushButton(this);
  Btn_Compare->setObjectName(QStringLiteral("Btn_Compare"));
  Btn_Compare->setDefault(true);
  Btn_Cancel = new QPushButton(this);
  Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  buttons->addStretch(1);
  buttons->addWidget(Btn_Compare);
  buttons->addWidget(Btn_Cancel);
  layout->addLayout(buttons);
  connect(Btn_Compare, &QPushButton::clicked, this, &TFCompareDevice::Btn_CompareClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  Set_Lang();
}

void TFCompareDevice::Set_Lang() {
  setWindowTitle(ctx_.text(1689));
  L_IP_Address->setText(
      ctx_.text(58) + QStringLiteral(" ") +
      QString::fromUtf8(product(ctx_.product_type).device_name.data(),
                        static_cast<qsizetype>(product(ctx_.product_type).device_name.size())));
  Btn_Compare->setText(ctx_.text(1694));
  Btn_Cancel->setText(ctx_.text(93));
}

void TFCompareDevice::Btn_CompareClick() {
  const QString typed =
      E_IP1->text() + "." + E_IP2->text() + "." + E_IP3->text() + "." + E_IP4->text();
  // The octet texts are joined exactly as typed, so an address that does not parse shows that raw
  // text in quotes and nothing is stored.
  const auto address = parse_device_address(typed.toStdString());
  if (!address) {
    window_prompter(ctx_).error(this, ctx_.text(1698) + "\"" + typed + "\"");
    return;
  }
  // The address is stored in parsed form before the comparison runs, so it is kept even when the
  // gateway read fails.
  ctx_.settings.Last_IP_Address = format_device_address(*address);
  show_differences_with_gateway(ctx_, this, *address, reader);
}

}  // namespace orv::gui
