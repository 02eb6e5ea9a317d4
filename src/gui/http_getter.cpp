/*
 * Fetches a small text body over plain HTTP. Each get hands done the body, or an empty string on
 * any failure, from the getter's own thread, and an invalid URL is also answered through a zero
 * timer rather than at once. The manager takes system proxies except for loopback hosts and
 * follows no redirects. Each reply carries its own timeout timer and a size guard, both of which
 * abort it. The reply's finished handler is where done runs for a sent request.
 */
#include "gui/http_getter.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace orv::gui {
namespace {

class SystemProxyFactory : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    // Every request of the manager goes through system_proxies_for, so the loopback exception
    // applies to all of them.
    return system_proxies_for(query.url());
  }
};

bool is_loopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QNetworkRequest version_request(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // No cookies are sent or kept, the cache is not used and HTTP/2 is off.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Orvendal"));
  request.setRawHeader("Accept", "text/plain, */*");
  // Asking for the body as it is keeps the size limit a limit on what is unpacked too.
  request.setRawHeader("Accept-Encoding", "identity");
  return request;
}

}  // namespace

QList<QNetworkProxy> system_proxies_for(const QUrl& url) {
  if (is_loopback(url.host())) return {QNetworkProxy(QNetworkProxy::NoProxy)};
  return QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
}

NetworkHttpGetter::NetworkHttpGetter(int timeout_ms, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), timeout_ms_(timeout_ms) {
  // The manager takes ownership of the factory.
  manager_->setProxyFactory(new SystemProxyFactory);
  // A redirect is not followed; its 3xx status falls outside 200–299, so the caller gets an empty
  // body.
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager_->setStrictTransportSecurityEnabled(false);
}

void NetworkHttpGetter::get(const QString& url, Done done) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme() != QLatin1String("http") || parsed.host().isEmpty()) {
    // Only plain HTTP is spoken; anything else fails, still asynchronously.
    QTimer::singleShot(0, this, [done = std::move(done)] {
      if (done) done(QString());
    });
    return;
  }
  QNetworkReply* reply = manager_->get(version_request(parsed));
  // The timer is a child of the reply and is deleted with it.
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
  timer->start(timeout_ms_);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    // The transfer stops as soon as either the bytes received or the announced total exceed the
    // limit.
    if (received > kMaxResponseBytes || total > kMaxResponseBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    // deleteLater keeps the reply readable for the rest of this handler.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString body;
    // Aborts, network errors and non-2xx statuses all give an empty body; the status reads as 0
    // when the reply has none.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
      // Reading one byte past the limit shows whether the body is too large, and a body that is
      // too large stays empty.
      const QByteArray bytes = reply->read(kMaxResponseBytes + 1);
      if (bytes.size() <= kMaxResponseBytes) body = QString::fromUtf8(bytes);
    }
    if (done) done(body);
  });
}

}  // namespace orv::gui
