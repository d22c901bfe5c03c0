// Channel history pages against the real local service with the demo data.
#include "Await.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "TestClient.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/ServerApi.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "core/state/MessagePageLoader.h"
#include "core/state/MessageStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// A client signed in as Ada, with short ways to the store the tests inspect and the loader they
// drive. Each test makes its own, while the service and its channel are shared.
struct Client : TestClient {
  explicit Client(const QUrl& service) : TestClient(service) { signIn(QStringLiteral("ada")); }
  MessageStore* store() const { return context()->messages(); }
  MessagePageLoader* loader() const { return context()->messagePages(); }
};

QStringList contents(const QList<Message>& messages) {
  QStringList out;
  for (const Message& m : messages)
    out << m.content;
  return out;
}

// Both ends are included: numbered(10, 59) is 50 lines.
QStringList numbered(int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i)
    out << QStringLiteral("line %1").arg(i);
  return out;
}

} // namespace

// One service process serves all tests. After initTestCase they only read from the channel, so
// they do not depend on each other's order.
class MessagePageLoaderTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{"--seed", "demo", "--message-rate-limit", "0"}};
  QString m_channelId;
  QStringList m_messageIds; // "line 0" .. "line 59", oldest first

private Q_SLOTS:
  // A channel of 60 messages in the Lounge, written by Ada.
  void initTestCase() {
    // QtTest runs this once before the other tests and skips them if a check here fails.
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    ServiceClient raw(m_service.baseUrl());
    const QString token =
        raw.post("/api/auth/login", QJsonObject{{"identifier", "ada"}, {"password", "murmela-demo"}})
            .object()
            .value("accessToken")
            .toString();
    QString lounge;
    // The server id comes from the service, so the Lounge is found by its name. If any step up to
    // the new channel yields no id, the values read as empty strings and the check on m_channelId
    // stops the run.
    for (const QJsonValue& s : raw.get("/api/servers", token).array())
      if (s.toObject().value("name").toString() == "Murmela Lounge")
        lounge = s.toObject().value("id").toString();
    m_channelId =
        raw.post("/api/servers/" + lounge + "/channels",
                 QJsonObject{{"name", "history"}, {"type", "text"}, {"topic", QJsonValue::Null}}, token)
            .object()
            .value("id")
            .toString();
    QVERIFY(!m_channelId.isEmpty());
    for (const QString& text : numbered(0, 59)) {
      const Reply sent =
          raw.post("/api/channels/" + m_channelId + "/messages", QJsonObject{{"content", text}}, token);
      QCOMPARE(sent.status, 201);
      m_messageIds << sent.object().value("id").toString();
    }
  }

  void newestPageThenOlderPages() {
    Client ada(m_service.baseUrl());
    QSignalSpy loading(ada.store(), &MessageStore::loadingChanged);
    auto first = ada.loader()->loadChannel(m_channelId);
    // The loading flag is set within the call, before any reply can have been handled.
    QVERIFY(ada.store()->isLoading(m_channelId));
    QVERIFY(await(first) && first.value());
    QCOMPARE(contents(ada.store()->messages(m_channelId)), numbered(10, 59));
    QVERIFY(ada.store()->hasMore(m_channelId));
    QCOMPARE(ada.store()->oldestId(m_channelId), std::optional<QString>(m_messageIds.at(10)));
    QVERIFY(!ada.store()->isLoading(m_channelId));
    // Once when loading starts and once when it ends.
    QCOMPARE(loading.size(), 2);

    QSignalSpy inserted(ada.store()->channel(m_channelId)->messagesModel(),
                        &QAbstractItemModel::rowsInserted);
    auto older = ada.loader()->loadOlder(m_channelId);
    // An empty result means that no request was started, so check it before dereferencing.
    QVERIFY(older);
    QVERIFY(!ada.loader()->loadOlder(m_channelId)); // one at a time
    QVERIFY(await(*older) && older->value());
    QCOMPARE(contents(ada.store()->messages(m_channelId)), numbered(0, 59));
    // The ten older lines arrive as one insert, so a view adjusts its position once.
    QCOMPARE(inserted.size(), 1);
    QVERIFY(!ada.store()->hasMore(m_channelId));
    QVERIFY(!ada.loader()->loadOlder(m_channelId)); // nothing older
  }

  void aJumpLoadsTheContextAndHighlightsTheTarget() {
    Client ada(m_service.baseUrl());
    const QString target = m_messageIds.at(5);
    // The loader takes the target from the store, so it has to be queued before loadChannel is
    // called.
    ada.store()->queueJumpTarget({{}, m_channelId, target, "notification"});
    auto load = ada.loader()->loadChannel(m_channelId);
    QVERIFY(await(load) && load.value());
    // Five older messages exist, twenty-five newer ones are taken.
    QCOMPARE(contents(ada.store()->messages(m_channelId)), numbered(0, 30));
    QVERIFY(!ada.store()->hasMore(m_channelId));
    QCOMPARE(ada.store()->oldestId(m_channelId), std::optional<QString>(m_messageIds.at(0)));
    QVERIFY(!ada.store()->pendingJumpTarget());
    QCOMPARE(ada.store()->highlightedMessageId(), target);
    // The view clears it once the row is centred.
    QVERIFY(ada.store()->jumpLoading());

    // Deeper in the history the window continues backwards.
    ada.store()->queueJumpTarget({{}, m_channelId, m_messageIds.at(40), "reply"});
    QVERIFY(await(ada.loader()->loadChannel(m_channelId)));
    QCOMPARE(contents(ada.store()->messages(m_channelId)), numbered(15, 59));
    QVERIFY(ada.store()->hasMore(m_channelId));
    auto older = ada.loader()->loadOlder(m_channelId);
    QVERIFY(older && await(*older));
    QCOMPARE(contents(ada.store()->messages(m_channelId)), numbered(0, 59));
  }

  void aJumpThatCannotLoadFallsBackToTheNewestPage() {
    Client ada(m_service.baseUrl());
    ada.store()->queueJumpTarget({{}, m_channelId, "00000000-0000-4000-8000-000000000000", "notification"});
    // Set beforehand so that the check at the end shows the fallback clearing an earlier
    // highlight.
    ada.store()->setHighlightedMessageId("stale");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[chat\\] jump context failed"));
    auto load = ada.loader()->loadChannel(m_channelId);
    QVERIFY(await(load) && load.value());
    QCOMPARE(contents(ada.store()->messages(m_channelId)), numbered(10, 59));
    QVERIFY(!ada.store()->pendingJumpTarget());
    QVERIFY(ada.store()->highlightedMessageId().isEmpty());
    QVERIFY(!ada.store()->jumpLoading());
  }

  void anOlderPageForAReplacedListIsDropped() {
    Client ada(m_service.baseUrl());
    QVERIFY(await(ada.loader()->loadChannel(m_channelId)));
    // Only the request made while holding is on is kept back. Holding is switched off before the
    // reload, which can therefore finish first; release() then lets the older page through.
    ada.network().setHolding(true);
    auto older = ada.loader()->loadOlder(m_channelId);
    QVERIFY(older);
    ada.network().setHolding(false);
    // The channel is opened again (its list is loaded anew) while the older page is on its way.
    QVERIFY(await(ada.loader()->loadChannel(m_channelId)));
    ada.network().release();
    QTRY_VERIFY(older->isFinished());
    QVERIFY(older->isDropped());
    QCOMPARE(contents(ada.store()->messages(m_channelId)), numbered(10, 59));
    QVERIFY(!ada.store()->isLoading(m_channelId));

    // Nor does anything land after a sign-out.
    ada.network().setHolding(true);
    auto late = ada.loader()->loadChannel(m_channelId);
    ada.network().setHolding(false);
    // The reset comes while the reply is held, so the load finishes into a session that has ended
    // and must not fill the store again.
    ada.context()->runSignOutResets();
    ada.network().release();
    QTRY_VERIFY(late.isFinished());
    QVERIFY(late.isDropped());
    QVERIFY(!ada.store()->hasMessages(m_channelId));
  }
};

QTEST_GUILESS_MAIN(MessagePageLoaderTest)
#include "tst_message_page_loader.moc"
