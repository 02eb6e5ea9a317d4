#include "gui/echo.h"

#include <QThread>
#include <memory>

namespace orv::gui {

SystemEchoClient::SystemEchoClient(EchoOptions options, QObject* parent)
    : QObject(parent), options_(options) {}

SystemEchoClient::~SystemEchoClient() {
  for (QThread* thread : running_) {
    thread->disconnect(this);
    thread->wait();
    delete thread;
  }
}

void SystemEchoClient::echo(const QString& host, Done done) {
  auto result = std::make_shared<EchoResult>();
  QThread* thread = QThread::create([result, target = host.toStdString(), options = options_] {
    *result = icmp_echo(target, options);
  });
  running_.append(thread);
  // `finished` is emitted by the worker; the connection to this object delivers it on the
  // user-interface thread.
  connect(thread, &QThread::finished, this, [this, thread, result, done = std::move(done)] {
    running_.removeOne(thread);
    thread->deleteLater();
    done(*result);
  });
  thread->start();
}

}  // namespace orv::gui
