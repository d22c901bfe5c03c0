// The service goes away and comes back on the same port with the same data: the client reconnects on
// its retry schedule and rejoins its groups, or, once the retries are spent, waits for a restart.
#include "DemoService.h"

#include <QTcpServer>

using namespace murmela;
using namespace murmela::testing;

namespace {

int freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// The retry delays: 0, 1000, 3000, 5000 and 10000 ms.
constexpr int kRetryScheduleMs = 19000;

} // namespace

class RealtimeReconnectTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DemoService> m_service;
  DemoIds m_ids;

  // A client in the lounge's #general that notes the ids of the messages the hub brings.
  std::unique_ptr<TestClient> member(const QString& user, QStringList* arrived) {
    auto c = std::make_unique<TestClient>(m_service->baseUrl());
    if (!c->signIn(user))
      qWarning() << "[test] sign-in failed for" << user;
    c->hub()->addEventHandlers([arrived](hub::HubConnection* connection) {
      connection->on("NewMessage", [arrived](const QJsonArray& a) {
        *arrived << a.at(0).toObject().value("id").toString();
      });
    });
    c->hub()->joinServer(m_ids.lounge);
    if (!awaitHub(c->hub()->joinChannel(m_ids.general)).ok)
      qWarning() << "[test] joining #general failed for" << user;
    return c;
  }

  QString post(const QString& user, const QString& content) {
    return m_service->post(m_ids.general, user, content);
  }

private Q_SLOTS:
  void initTestCase() {
    m_service = std::make_unique<DemoService>(
        QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(freePort())});
    QVERIFY(m_service->start());
    m_ids = m_service->ids();
  }

  void reconnectsWithinTheScheduleAndRejoins() {
    QStringList adaSaw, brunoSaw;
    auto ada = member("ada", &adaSaw);
    auto bruno = member("bruno", &brunoSaw);
    QCOMPARE(ada->status()->status(), QStringLiteral("connected"));
    const QString before = post("bruno", "before the outage");
    QTRY_VERIFY(adaSaw.contains(before));
    ada->statuses.clear();

    m_service->process().stop();
    QElapsedTimer outage;
    outage.start();
    QTRY_COMPARE(ada->status()->status(), QStringLiteral("connecting"));
    QVERIFY(!ada->status()->latencyMs());
    QTest::qWait(1500); // down across the first retries
    QVERIFY(m_service->process().start());

    QTRY_COMPARE_WITH_TIMEOUT(ada->status()->status(), QStringLiteral("connected"), kRetryScheduleMs + 5000);
    qInfo() << "[test] connected again" << outage.elapsed() << "ms after the service went away";
    QCOMPARE(ada->statuses, (QStringList{"connecting", "connected"}));
    QTRY_COMPARE(ada->hub()->joinedServerIds(), QSet<QString>{m_ids.lounge});
    QTRY_COMPARE(ada->hub()->joinedChannelId(), m_ids.general);
    QTRY_VERIFY(ada->status()->latencyMs().has_value());

    // Both ends are back in their groups: a message and a typing indicator get through.
    QTRY_COMPARE_WITH_TIMEOUT(bruno->hub()->joinedChannelId(), m_ids.general, kRetryScheduleMs + 5000);
    const QString after = post("bruno", "after the outage");
    QTRY_VERIFY(adaSaw.contains(after));
    // Typing marks expire after 3 s; on a loaded machine one mark can come and go between two looks.
    QTRY_VERIFY_WITH_TIMEOUT(
        (bruno->hub()->sendTyping(m_ids.general), ada->status()->typing(m_ids.general).size() == 1), 10000);
  }

  void afterTheLastRetryItIsDisconnectedUntilRestarted() {
    QStringList adaSaw;
    auto ada = member("ada", &adaSaw);
    QCOMPARE(ada->status()->status(), QStringLiteral("connected"));
    ada->statuses.clear();

    m_service->process().stop();
    QElapsedTimer outage;
    outage.start();
    QTRY_COMPARE_WITH_TIMEOUT(ada->status()->status(), QStringLiteral("disconnected"),
                              kRetryScheduleMs + 15000);
    QVERIFY2(outage.elapsed() >= kRetryScheduleMs - 1000, qPrintable(QString::number(outage.elapsed())));
    QCOMPARE(ada->statuses, (QStringList{"connecting", "disconnected"}));
    QCOMPARE(ada->network().count("POST", "/hubs/chat/negotiate"), 1 + 5); // the start and five retries

    // The banner's Reconnect, once the service is back: the wished-for groups come along.
    QVERIFY(m_service->process().start());
    QVERIFY(awaitHub(ada->hub()->restartSignalR()).ok);
    QCOMPARE(ada->status()->status(), QStringLiteral("connected"));
    QCOMPARE(ada->hub()->joinedServerIds(), QSet<QString>{m_ids.lounge});
    QCOMPARE(ada->hub()->joinedChannelId(), m_ids.general);
    const QString after = post("bruno", "after the restart");
    QTRY_VERIFY(adaSaw.contains(after));
  }
};

QTEST_GUILESS_MAIN(RealtimeReconnectTest)
#include "tst_realtime_reconnect.moc"
