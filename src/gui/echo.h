// The ping of the Update Device window as the window sees it: one echo at a time, answered later
// on the user-interface thread, so the window keeps processing input while the reply is awaited;
// and the clock the ping loop measures its 10 s with, replaceable so that a test need not wait.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "core/update/echo_client.h"

class QThread;

namespace orv::gui {

class EchoClient {
 public:
  using Done = std::function<void(const EchoResult& result)>;
  virtual ~EchoClient() = default;
  // Sends one echo request to `host` (the address text as typed) and returns at once. `done` runs
  // later, exactly once, on the user-interface thread, with the reply, the time-out or the
  // failure.
  virtual void echo(const QString& host, Done done) = 0;
};

// The system's ICMP echo (icmp_echo with its 400 ms time-out), each request on a worker thread.
class SystemEchoClient : public QObject, public EchoClient {
  Q_OBJECT
 public:
  explicit SystemEchoClient(EchoOptions options = {}, QObject* parent = nullptr);
  // Waits for the requests still running (each ends within its time-out); their `done` is
  // not called.
  ~SystemEchoClient() override;

  void echo(const QString& host, Done done) override;

 private:
  EchoOptions options_;
  QList<QThread*> running_;
};

// Milliseconds since some fixed moment; only differences are used.
class PingClock {
 public:
  virtual ~PingClock() = default;
  virtual qint64 now_ms() const = 0;
};

// The monotonic clock.
class SteadyPingClock : public PingClock {
 public:
  SteadyPingClock() { timer_.start(); }
  qint64 now_ms() const override { return timer_.elapsed(); }

 private:
  QElapsedTimer timer_;
};

}  // namespace orv::gui
