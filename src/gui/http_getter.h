// The version check's one HTTP request: a plain GET whose body is read as text. Asynchronous, so
// the window stays responsive while the maker's site answers.
#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QUrl;

namespace orv::gui {

class HttpGetter {
 public:
  using Done = std::function<void(const QString& body)>;
  virtual ~HttpGetter() = default;
  // Starts one GET of `url` and returns at once. `done` runs later, exactly once, on the
  // user-interface thread, with the body of a 2xx response, or with an empty text on any failure
  // (no connection, an HTTP error status, a redirection, a time-out, an oversized answer).
  virtual void get(const QString& url, Done done) = 0;
};

// Qt's network access with deliberate limits: plain http only (any other scheme fails without a
// connection), the body of a 2xx answer only, no redirection followed, no cookies sent or kept,
// no compression, at most kMaxResponseBytes, the whole request within `timeout_ms`. The system's
// proxy settings apply (system_proxies_for).
class NetworkHttpGetter : public QObject, public HttpGetter {
  Q_OBJECT
 public:
  explicit NetworkHttpGetter(int timeout_ms = 5000, QObject* parent = nullptr);

  void get(const QString& url, Done done) override;

  // Answers larger than this are refused (the reply is one short line).
  static constexpr qint64 kMaxResponseBytes = 64 * 1024;

 private:
  QNetworkAccessManager* manager_;
  int timeout_ms_;
};

// The proxies the system's settings (the http_proxy and no_proxy variables, the desktop's proxy
// settings) name for `url`; none for a loopback host, which a proxy could not reach.
QList<QNetworkProxy> system_proxies_for(const QUrl& url);

}  // namespace orv::gui
