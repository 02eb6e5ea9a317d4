// The version check's one HTTP request: a plain GET over HTTP/1.0 without cookies, whose body is
// read as text. Asynchronous, so the window stays responsive while the maker's site answers.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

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

// HTTP/1.0 over a QTcpSocket: "GET <path>?<query> HTTP/1.0" with Host and User-Agent headers, no
// cookies, no redirections followed; the server's closing of the connection ends the body.
class TcpHttpGetter : public QObject, public HttpGetter {
  Q_OBJECT
 public:
  // `timeout_ms`: the whole request, connection included, must finish within it.
  explicit TcpHttpGetter(int timeout_ms = 5000, QObject* parent = nullptr);

  void get(const QString& url, Done done) override;

  // Answers larger than this are refused (the reply is one short line).
  static constexpr qint64 kMaxResponseBytes = 64 * 1024;

 private:
  int timeout_ms_;
};

}  // namespace orv::gui
