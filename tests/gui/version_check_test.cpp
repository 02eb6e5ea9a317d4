// The version check against a local HTTP server on 127.0.0.1: the request it sends, the update
// notice of the main window's timer, the options window's button, failures that stay silent.
#include <QCheckBox>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "core/version/version.h"
#include "gui/http_getter.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/soft_options_dialog.h"
#include "gui/support/fakes.h"
#include "gui/version_check.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;

namespace {

// A one-page web site on 127.0.0.1: records each request and answers with `response`, or stays
// silent when `silent`.
class LocalSite : public QObject {
 public:
  // Listening on port 0 lets the system choose a free port, which url() and port() then read back
  // through serverPort().
  LocalSite() {
    QVERIFY(server_.listen(QHostAddress(QHostAddress::LocalHost), 0));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several waiting sockets, so the loop drains them
      // all.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        // Each connection gets its own buffer, so bytes that arrive in pieces are joined before
        // being checked; the handler below deletes it when the socket is destroyed.
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
          *buffer += socket->readAll();
          // A request counts once its headers end with the blank line CR LF CR LF; a body after
          // the headers is not waited for.
          if (!buffer->contains("\r\n\r\n")) return;
          requests.append(*buffer);
          // A silent site records the request but neither answers nor closes, so the client can
          // only stop by giving up.
          if (silent) return;
          socket->write(response);
          // The reply is HTTP/1.0, normally without Content-Length, so closing the connection
          // marks the end of the body for the client.
          socket->disconnectFromHost();
        });
        // deleteLater destroys the socket, which in turn triggers the destroyed handler that frees
        // the buffer.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  // No trailing slash: callers append the path, as in url() + "/x".
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  quint16 port() const { return server_.serverPort(); }
  // `headers`: further header lines, each ending with CR LF.
  void answer(const QByteArray& body, const QByteArray& status = "200 OK",
              const QByteArray& headers = {}) {
    // For example, answer("VER. 1.205") gives "HTTP/1.0 200 OK\r\nContent-Type:
    // text/plain\r\n\r\nVER. 1.205". Because `status` is pasted in as it stands, it can carry
    // extra header lines, as the 302 row does with its Location.
    response = "HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\n" + headers + "\r\n" + body;
  }

  // Public, so each test can change the answer between checks and inspect what arrived.
  QByteArray response;
  QList<QByteArray> requests;
  // Counted when a connection is accepted, before any request is read, so a zero shows that
  // nothing even connected.
  int connections = 0;
  bool silent = false;

 private:
  QTcpServer server_;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closed_port() {
  // Binding to port 0 and closing again yields a port that was free a moment ago.
  QTcpServer probe;
  probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// Written as Orvendal.xml before start, so that both the internet option and the update option are
// on when the main window reads its settings.
const char* const kBothOptionsOn =
    "<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
    "<enable_update>1</enable_update></lastinternet></Conf_Settings>";

// Short timer intervals, so that a test sees the first check without waiting a minute.
WindowSetOptions quick(int repeat_ms = 3600000) {
  WindowSetOptions options;
  // A first check after 20 ms keeps the tests fast.
  options.update_timer.first_ms = 20;
  // The repeat interval differs from the first one, so a test can tell that the first check has
  // finished by seeing the timer's interval change to it.
  options.update_timer.repeat_ms = repeat_ms;
  return options;
}

}  // namespace

class VersionCheckTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows treat 1.204 as the running version: only a strictly newer one, in a 2xx reply, shows
  // the link.
  void updateNoticeFollowsTheSiteReply_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shown");
    QTest::newRow("VER. 1.205 is newer: link shown")
        << QByteArray("200 OK") << QByteArray("VER. 1.205") << true;
    QTest::newRow("VER. 1.204 is the same: hidden")
        << QByteArray("200 OK") << QByteArray("VER. 1.204") << false;
    QTest::newRow("ver. 0.000 with blanks: no version, hidden")
        << QByteArray("200 OK") << QByteArray("ver. 0.000 ") << false;
    QTest::newRow("server error with a newer body: hidden")
        << QByteArray("500 Internal Server Error") << QByteArray("VER. 1.205") << false;
    QTest::newRow("redirection is not followed: hidden")
        << QByteArray("302 Found\r\nLocation: http://127.0.0.1:1/") << QByteArray("VER. 1.205")
        << false;
  }

  void updateNoticeFollowsTheSiteReply() {
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, shown);
    LocalSite site;
    site.answer(body, status);
    NetworkHttpGetter http;
    TestShell shell;
    shell.ctx.services.http = &http;
    shell.ctx.maker_url = site.url().toStdString();
    shell.write("Orvendal.xml", kBothOptionsOn);
    shell.start(quick());
    TFOrvendaleFirmWare& main = shell.main();

    // Right after start the timer runs with its short first interval.
    QVERIFY(main.Timer_Update->isActive());
    // Waiting until the interval becomes the one-hour repeat value means the first check has
    // completed and the timer has been rearmed.
    QTRY_COMPARE(main.Timer_Update->interval(), 3600000);
    QVERIFY(main.Timer_Update->isActive());
    // Exactly one request: the redirection row proves that the Location was not fetched.
    QCOMPARE(site.requests.size(), 1);
    QCOMPARE(!main.LL_Update->isHidden(), shown);
    if (shown) {
      // The link is the maker URL followed by a fixed download path and anchor.
      const QString link = site.url() + QStringLiteral("/Home/download/download.asp#GWK-04");
      QCOMPARE(main.LL_Update->text(),
               link_caption(link, QStringLiteral("New Version Available. Click Here for more "
                                                 "Details")));
      // Emitting the signal stands in for a click; the shell's opener records the URL instead of
      // opening a browser.
      emit main.LL_Update->linkActivated(link);
      QCOMPARE(shell.opener.urls, QStringList{link});
    }
    // Whatever the reply, no message box is raised.
    QCOMPARE(shell.prompter.boxes.size(), size_t(0));
  }

  void requestIsAPlainGetWithoutCookies() {
    LocalSite site;
    // A cookie is offered, so that the second request can show that it is not sent back.
    site.answer("VER. 1.204", "200 OK", "Set-Cookie: session=1; Path=/\r\n");
    NetworkHttpGetter http;
    const QString url =
        site.url() + QStringLiteral("/home/download/GetversionSW.asp?nomesw=CFG-K04");
    QStringList bodies;
    http.get(url, [&bodies](const QString& reply) { bodies.append(reply); });
    QTRY_COMPARE(bodies.size(), 1);
    // The cookie the site set is not sent back.
    http.get(url, [&bodies](const QString& reply) { bodies.append(reply); });
    QTRY_COMPARE(bodies.size(), 2);
    QCOMPARE(bodies, QStringList({QStringLiteral("VER. 1.204"), QStringLiteral("VER. 1.204")}));
    QCOMPARE(site.requests.size(), 2);
    for (const QByteArray& request : site.requests) {
      const QList<QByteArray> lines = request.split('\n');
      // The request line must keep the path and query exactly and name HTTP/1.x; the line itself
      // is printed when the check fails.
      QVERIFY2(
          lines.first().startsWith("GET /home/download/GetversionSW.asp?nomesw=CFG-K04 HTTP/1."),
          lines.first().constData());
      // Lower-cased, so that any spelling of a Cookie header would be caught.
      QVERIFY(!request.toLower().contains("cookie"));
      QVERIFY(request.contains("Host: 127.0.0.1:"));
    }
  }

  // The getter's limits, each just inside and just outside where it matters.
  void answersOutsideTheLimitsGiveNothing_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    // A body exactly kMaxResponseBytes long; the rows below add one byte to it.
    const QByteArray limit(NetworkHttpGetter::kMaxResponseBytes, 'x');
    QTest::newRow("64 KiB accepted") << QByteArray("200 OK") << QByteArray() << limit << true;
    QTest::newRow("64 KiB and one byte refused")
        << QByteArray("200 OK") << QByteArray() << limit + 'x' << false;
    // Here Content-Length announces 65537 bytes, one more than the limit, and the body really is
    // that long.
    QTest::newRow("announced as larger than 64 KiB refused")
        << QByteArray("200 OK") << QByteArray("Content-Length: 65537\r\n") << limit + 'x' << false;
    QTest::newRow("203 is a 2xx") << QByteArray("203 Non-Authoritative Information") << QByteArray()
                                  << QByteArray("VER. 1.205") << true;
    QTest::newRow("404 with a body refused")
        << QByteArray("404 Not Found") << QByteArray() << QByteArray("VER. 1.205") << false;
  }

  void answersOutsideTheLimitsGiveNothing() {
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    LocalSite site;
    site.answer(body, status, headers);
    NetworkHttpGetter http;
    bool answered = false;
    QString reply;
    http.get(site.url() + QStringLiteral("/x"), [&](const QString& text) {
      answered = true;
      reply = text;
    });
    QTRY_VERIFY(answered);
    // A refused reply still calls back, but with an empty string.
    QCOMPARE(reply, accepted ? QString::fromLatin1(body) : QString());
    // The body is asked for as it is, so the limit is one on what a decoder would unpack too.
    QVERIFY(site.requests.first().toLower().contains("accept-encoding: identity\r\n"));
  }

  void redirectionIsNotFollowed() {
    LocalSite target;
    target.answer("VER. 1.205");
    LocalSite site;
    // The 301 points at a second live site, so following it would raise target.connections above
    // zero.
    site.answer("", "301 Moved Permanently", "Location: " + target.url().toLatin1() + "/\r\n");
    NetworkHttpGetter http;
    bool answered = false;
    // Preset to a non-empty value, so that the empty result shows the callback really cleared it.
    QString reply = QStringLiteral("unset");
    http.get(site.url() + QStringLiteral("/x"), [&](const QString& text) {
      answered = true;
      reply = text;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(reply, QString());
    QCOMPARE(target.connections, 0);
  }

  void onlyPlainHttpIsSpoken_data() {
    QTest::addColumn<QString>("scheme");
    QTest::newRow("https") << QStringLiteral("https");
    QTest::newRow("ftp") << QStringLiteral("ftp");
    QTest::newRow("HTTP in capitals is http") << QStringLiteral("HTTP");
  }

  void onlyPlainHttpIsSpoken() {
    QFETCH(QString, scheme);
    LocalSite site;
    site.answer("VER. 1.205");
    NetworkHttpGetter http;
    bool answered = false;
    QString reply;
    http.get(QStringLiteral("%1://127.0.0.1:%2/x").arg(scheme).arg(site.port()),
             [&](const QString& text) {
               answered = true;
               reply = text;
             });
    // Checked straight after get(), before the event loop runs, so it proves the callback is
    // deferred even for a scheme that is refused.
    QVERIFY(!answered);  // never at once, even when refused
    QTRY_VERIFY(answered);
    // The scheme match ignores case, so the "HTTP" row is expected to reach the site like http.
    const bool http_scheme = scheme.toLower() == QLatin1String("http");
    QCOMPARE(reply, http_scheme ? QStringLiteral("VER. 1.205") : QString());
    // Refused schemes never open a connection.
    QCOMPARE(site.connections, http_scheme ? 1 : 0);
  }

  // The proxy named by the environment carries the request to the maker's site; a loopback
  // address is reached directly. Only loopback is ever contacted: the site on 127.0.0.1 plays
  // the proxy, and the request to the maker's host name goes nowhere else.
  void systemProxySettingsApply() {
    LocalSite proxy;
    proxy.answer("VER. 1.205");
    // The environment is saved first, because the guard below must restore each variable to set or
    // unset exactly as it was.
    const QByteArray saved = qgetenv("http_proxy");
    const bool had = qEnvironmentVariableIsSet("http_proxy");
    const QByteArray saved_no = qgetenv("no_proxy");
    const bool had_no = qEnvironmentVariableIsSet("no_proxy");
    qputenv("http_proxy", proxy.url().toLatin1());
    qunsetenv("no_proxy");
    // The scope guard also restores the variables when QFAIL or a failed QCOMPARE returns early.
    const auto restore = qScopeGuard([&] {
      had ? qputenv("http_proxy", saved) : qunsetenv("http_proxy");
      had_no ? qputenv("no_proxy", saved_no) : qunsetenv("no_proxy");
    });
    const QUrl maker(
        QStringLiteral("http://www.arvelon.example/home/download/GetversionSW.asp?nomesw=CFG-K04"));
    const QList<QNetworkProxy> proxies = system_proxies_for(maker);
    QVERIFY(!proxies.isEmpty());
    if (proxies.first().type() != QNetworkProxy::HttpProxy ||
        proxies.first().hostName() != QLatin1String("127.0.0.1") ||
        proxies.first().port() != proxy.port()) {
      // Failing here keeps the request from being sent when the proxy is not the local site.
      QFAIL("the http_proxy variable is not the proxy");  // before anything is sent
    }
    // The proxy's own loopback URL must resolve to a direct connection.
    QCOMPARE(system_proxies_for(QUrl(proxy.url())).first().type(), QNetworkProxy::NoProxy);

    NetworkHttpGetter http;
    QStringList bodies;
    http.get(maker.toString(), [&bodies](const QString& reply) { bodies.append(reply); });
    QTRY_COMPARE(bodies.size(), 1);
    QCOMPARE(bodies.first(), QStringLiteral("VER. 1.205"));
    QCOMPARE(proxy.requests.size(), 1);
    // Through a proxy the request line carries the whole encoded URL, not just the path.
    QVERIFY2(proxy.requests.first().startsWith("GET " + maker.toEncoded() + " HTTP/1."),
             proxy.requests.first().constData());

    // Loopback: straight to the site, the path alone on the request line.
    http.get(proxy.url() + QStringLiteral("/direct"),
             [&bodies](const QString& reply) { bodies.append(reply); });
    QTRY_COMPARE(bodies.size(), 2);
    QVERIFY2(proxy.requests.last().startsWith("GET /direct HTTP/1."),
             proxy.requests.last().constData());
  }

  void noServerAtAllIsSilentAndHidesTheLink() {
    NetworkHttpGetter http;
    TestShell shell;
    shell.ctx.services.http = &http;
    // Nothing listens on this port, so the connection is refused.
    shell.ctx.maker_url = "http://127.0.0.1:" + std::to_string(closed_port());
    shell.write("Orvendal.xml", kBothOptionsOn);
    shell.start(quick());
    // The rearmed repeat interval shows that the failed check still finished its cycle.
    QTRY_COMPARE(shell.main().Timer_Update->interval(), 3600000);
    QVERIFY(shell.main().LL_Update->isHidden());
    QVERIFY(shell.prompter.boxes.empty());
  }

  void silentServerTimesOut() {
    LocalSite site;
    site.silent = true;
    // With the site silent, the callback can only come from the getter giving up; the 150 passed
    // in bounds that wait in this test.
    NetworkHttpGetter http(150);
    bool answered = false;
    QString body = QStringLiteral("unset");
    http.get(site.url() + QStringLiteral("/x"), [&](const QString& reply) {
      answered = true;
      body = reply;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(body, QString());
    // The request did arrive, so it is the missing answer, not the connection, that ends the wait.
    QCOMPARE(site.requests.size(), 1);
  }

  void laterCheckWithoutNewerVersionHidesTheLinkAgain() {
    LocalSite site;
    site.answer("VER. 1.205");
    NetworkHttpGetter http;
    TestShell shell;
    shell.ctx.services.http = &http;
    shell.ctx.maker_url = site.url().toStdString();
    shell.write("Orvendal.xml", kBothOptionsOn);
    // Repeating every 50 ms, so a later check picks up the changed answer soon.
    shell.start(quick(50));
    QTRY_VERIFY(!shell.main().LL_Update->isHidden());
    // Changed while the timer keeps running; the next check must hide the link again.
    site.answer("VER. 1.204");
    QTRY_VERIFY(shell.main().LL_Update->isHidden());
    QVERIFY(site.requests.size() >= 2);
  }

  void defaultIntervalsAreOneMinuteThenTwoHours() {
    TestShell shell;
    shell.http.reply = QStringLiteral("VER. 1.205");
    shell.write("Orvendal.xml", kBothOptionsOn);
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    QCOMPARE(main.Timer_Update->interval(), 60000);
    QVERIFY(main.Timer_Update->isActive());
    // Calling the timer slot directly stands in for the one-minute expiry.
    main.Timer_UpdateTimer();
    // Disabled while the check runs: checks never overlap.
    QVERIFY(!main.Timer_Update->isActive());
    QTRY_VERIFY(main.Timer_Update->isActive());
    // 7200000 ms is two hours.
    QCOMPARE(main.Timer_Update->interval(), 7200000);
    QVERIFY(!main.LL_Update->isHidden());
    QCOMPARE(shell.http.urls,
             QStringList{QStringLiteral(
                 "http://127.0.0.1:9/home/download/GetversionSW.asp?nomesw=CFG-K04")});
  }

  void checksAskedTogetherShareOneRequest() {
    TestShell shell;
    shell.http.reply = QStringLiteral("VER. 1.300");
    shell.start();
    int answers = 0;
    VersionCheck& check = shell.main().version_check();
    // A newer result adds 1 and any other adds 100, so a total of 2 means both callers got "newer"
    // once each; any other result would push the total past 100.
    check.run([&](bool newer) { answers += newer ? 1 : 100; });
    check.run([&](bool newer) { answers += newer ? 1 : 100; });
    QVERIFY(check.running());
    QTRY_COMPARE(answers, 2);
    // The second run joined the first one's request instead of sending another.
    QCOMPARE(shell.http.urls.size(), 1);
    QVERIFY(!check.running());
  }

  void optionsButtonShowsTheResult_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("caption");
    QTest::newRow("newer: link with text 52")
        << QByteArray("VER. 1.205")
        << link_caption(QStringLiteral("%1/Home/download/download.asp#GWK-04"),
                        QStringLiteral("New Version Available. Click Here for more Details"));
    QTest::newRow("same: text 53")
        << QByteArray("VER. 1.204") << QStringLiteral("No Update Available");
  }

  void optionsButtonShowsTheResult() {
    QFETCH(QByteArray, body);
    QFETCH(QString, caption);
    LocalSite site;
    site.answer(body);
    NetworkHttpGetter http;
    TestShell shell;
    shell.ctx.services.http = &http;
    shell.ctx.maker_url = site.url().toStdString();
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    options->PC_Options->setCurrentWidget(options->TS_Con_Options);
    // Both options are ticked through clicks, as a user would, before the check button is used.
    test::click_check_box(options->CB_En_Con);
    test::click_check_box(options->CB_Update);
    QTest::mouseClick(options->Btn_Check_Update, Qt::LeftButton);
    QTRY_VERIFY(!options->LL_Check_Update->isHidden());
    QCOMPARE(options->LL_Check_Update->text(),
             caption.contains("%1") ? caption.arg(site.url()) : caption);
    // The button is enabled again once the result is shown.
    QVERIFY(options->Btn_Check_Update->isEnabled());
    QCOMPARE(site.requests.size(), 1);
    // Hidden again at the next showing.
    options->hide();
    options->show();
    // Hiding and showing the window clears the previous result.
    QVERIFY(options->LL_Check_Update->isHidden());
  }

  void brandBuildAsksWithAnEmptyCodeAndFindsNothingNewer() {
    // Shell built with 1003, the brand build this test's name refers to.
    TestShell shell(1003);
    shell.http.reply = QStringLiteral("VER. 9.999");
    shell.start();
    bool result = true;
    bool answered = false;
    shell.main().version_check().run([&](bool newer) {
      result = newer;
      answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(!result);
    // The product code after nomesw= is empty, and even 9.999 is reported as not newer.
    QCOMPARE(shell.http.urls.first(),
             QStringLiteral("http://127.0.0.1:9/home/download/GetversionSW.asp?nomesw="));
  }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(VersionCheckTest)
#include "version_check_test.moc"
