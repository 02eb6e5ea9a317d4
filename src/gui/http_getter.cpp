#include "gui/http_getter.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace orv::gui {
namespace {

// One request in flight; deletes itself once `done` has run.
class HttpRequest : public QObject {
 public:
  HttpRequest(const QUrl& url, int timeout_ms, HttpGetter::Done done, QObject* parent)
      : QObject(parent), url_(url), done_(std::move(done)) {
    socket_ = new QTcpSocket(this);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { finish(QString()); });
    connect(socket_, &QTcpSocket::connected, this, &HttpRequest::send);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpRequest::read);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpRequest::parse);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
      // HTTP/1.0: the server closing the connection ends the body.
      if (error == QAbstractSocket::RemoteHostClosedError) {
        parse();
      } else {
        finish(QString());
      }
    });
    timer_->start(timeout_ms);
    socket_->connectToHost(url_.host(), static_cast<quint16>(url_.port(80)));
  }

 private:
  void send() {
    QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url_.hasQuery()) target += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (url_.port() != -1) host += ':' + QByteArray::number(url_.port());
    const QByteArray request = "GET " + target + " HTTP/1.0\r\nHost: " + host +
                               "\r\nUser-Agent: Orvendal\r\nAccept: text/plain, */*\r\n\r\n";
    socket_->write(request);
  }

  void read() {
    buffer_ += socket_->readAll();
    if (buffer_.size() > TcpHttpGetter::kMaxResponseBytes) finish(QString());
  }

  void parse() {
    if (finished_) return;
    buffer_ += socket_->readAll();
    if (buffer_.size() > TcpHttpGetter::kMaxResponseBytes) return finish(QString());
    qsizetype head_end = buffer_.indexOf("\r\n\r\n");
    qsizetype body_start = head_end + 4;
    if (head_end < 0) {
      head_end = buffer_.indexOf("\n\n");
      body_start = head_end + 2;
    }
    if (head_end < 0) return finish(QString());
    const QList<QByteArray> lines = buffer_.left(head_end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int code = status.value(1).toInt(&ok);
    if (!status.value(0).startsWith("HTTP/") || !ok || code < 200 || code > 299) {
      return finish(QString());
    }
    QByteArray body = buffer_.mid(body_start);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
        bool length_ok = false;
        const qsizetype length = line.mid(colon + 1).trimmed().toLongLong(&length_ok);
        if (length_ok && length >= 0 && length < body.size()) body.truncate(length);
      }
    }
    finish(QString::fromUtf8(body));
  }

  void finish(const QString& body) {
    if (finished_) return;
    finished_ = true;
    timer_->stop();
    socket_->abort();
    HttpGetter::Done done = std::move(done_);
    deleteLater();
    if (done) done(body);
  }

  QUrl url_;
  HttpGetter::Done done_;
  QTcpSocket* socket_ = nullptr;
  QTimer* timer_ = nullptr;
  QByteArray buffer_;
  bool finished_ = false;
};

}  // namespace

TcpHttpGetter::TcpHttpGetter(int timeout_ms, QObject* parent)
    : QObject(parent), timeout_ms_(timeout_ms) {}

void TcpHttpGetter::get(const QString& url, Done done) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme() != QLatin1String("http") || parsed.host().isEmpty()) {
    // Only plain HTTP is spoken; anything else fails, still asynchronously.
    QTimer::singleShot(0, this, [done = std::move(done)] {
      if (done) done(QString());
    });
    return;
  }
  new HttpRequest(parsed, timeout_ms_, std::move(done), this);
}

}  // namespace orv::gui
