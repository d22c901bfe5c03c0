// The invite card against the local service with the demo data: joining the invite's server, used-up
// and expired invites, and the client's cache of invite details (one request per code; failures are
// asked again).
#include "DemoService.h"
#include "core/state/ServerStore.h"
#include "home/InviteCardViewModel.h"
#include "home/InviteDetailsCache.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::home;
using namespace murmela::testing;

namespace {

std::unique_ptr<InviteCardViewModel> cardFor(ClientContext* context, const QString& code) {
  auto card = std::make_unique<InviteCardViewModel>();
  card->attach(context);
  card->setCode(code);
  return card;
}

bool settled(const InviteCardViewModel& card) {
  return QTest::qWaitFor([&] { return card.phase() != QLatin1String("loading"); }, 15000);
}

} // namespace

class InviteCardTest : public QObject {
  Q_OBJECT
  DemoService m_service;

  // A new invite to the Lounge made by ada; its code.
  QString createInvite(const QJsonObject& options) {
    const Reply reply =
        ServiceClient(m_service.baseUrl())
            .post("/api/servers/" + m_service.ids().lounge + "/invites", options, m_service.token("ada"));
    return reply.object().value("code").toString();
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void aCardJoinsTheServerOfItsInvite() {
    ServiceClient(m_service.baseUrl()).registerUser("gale");
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("gale", "password-123"));
    const auto card = cardFor(client.context(), "lounge-demo");
    QCOMPARE(card->statusText(), QStringLiteral("Loading invite..."));
    QVERIFY(!card->buttonEnabled());
    QVERIFY(settled(*card));
    QCOMPARE(card->phase(), QStringLiteral("ready"));
    QCOMPARE(card->serverName(), QStringLiteral("Murmela Lounge"));
    QCOMPARE(card->initials(), QStringLiteral("ML"));
    QVERIFY(card->membersText().endsWith(QStringLiteral(" members")));
    QCOMPARE(card->statusText(), QStringLiteral("Permanent invite"));
    QVERIFY(!card->unavailable());
    QVERIFY(!card->member());
    QCOMPARE(card->buttonText(), QStringLiteral("Join"));

    const auto joined = card->join();
    QVERIFY(card->running());
    QCOMPARE(card->buttonText(), QStringLiteral("Opening..."));
    QVERIFY(!card->buttonEnabled());
    QVERIFY(card->join().error()); // a second click while it runs does nothing
    QVERIFY(await(joined));
    QVERIFY(joined.value());
    QCOMPARE(client.network().count("POST", "/invites/lounge-demo/join"), 1);
    QVERIFY(!card->running());
    QCOMPARE(client.context()->servers()->activeServerId(), card->serverId());
    QVERIFY(card->member());
    QCOMPARE(card->buttonText(), QStringLiteral("Open"));
    QVERIFY(card->buttonEnabled());
  }

  void usedUpAndExpiredInvitesAreDisabled() {
    const QString usedUp = createInvite({{"maxUses", 1}});
    QVERIFY(!usedUp.isEmpty());
    const Account hale = ServiceClient(m_service.baseUrl()).registerUser("hale");
    QCOMPARE(ServiceClient(m_service.baseUrl())
                 .post("/api/invites/" + usedUp + "/join", {}, hale.accessToken)
                 .status,
             200);
    // An invite that lasts a second; the service refuses it once that has passed.
    const QString expired = createInvite({{"expiresInHours", 1.0 / 3600}});
    QVERIFY(!expired.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(
        ServiceClient(m_service.baseUrl()).get("/api/invites/" + expired, hale.accessToken).status, 410,
        10000);

    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("bruno"));
    for (const QString& code : {usedUp, expired}) {
      const auto card = cardFor(client.context(), code);
      QVERIFY(settled(*card));
      QVERIFY2(card->unavailable(), qPrintable(code));
      QCOMPARE(card->statusText(), QStringLiteral("This invite cannot be opened right now."));
      QVERIFY(!card->buttonEnabled());
      QVERIFY(card->join().error());
    }
    QCOMPARE(client.network().count("POST", "/join"), 0);
  }

  void detailsAreAskedOncePerCodeAndFailuresAgain() {
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn("ada"));
    ClientContext* context = client.context();
    const QString lookup = QStringLiteral("/invites/lounge-demo");

    // Two cards showing the code at once share one request; a later card reads the cache.
    const auto first = cardFor(context, "lounge-demo");
    const auto second = cardFor(context, "lounge-demo");
    QVERIFY(settled(*first) && settled(*second));
    QCOMPARE(second->serverName(), QStringLiteral("Murmela Lounge"));
    const auto third = cardFor(context, "lounge-demo");
    QCOMPARE(third->phase(), QStringLiteral("ready"));
    QCOMPARE(client.network().count("GET", lookup), 1);
    QVERIFY(InviteDetailsCache::of(context)->find("lounge-demo"));
    // ada is in the Lounge: once her servers are read, the card opens it.
    QCOMPARE(third->buttonText(), QStringLiteral("Join"));
    QVERIFY(client.openServer(m_service.ids().lounge));
    QVERIFY(third->member());
    QCOMPARE(third->buttonText(), QStringLiteral("Open"));

    // A failed lookup is not kept: the next card showing the code asks again.
    const QString missing = QStringLiteral("/invites/no-such-invite");
    const auto failed = cardFor(context, "no-such-invite");
    QVERIFY(settled(*failed));
    QCOMPARE(failed->phase(), QStringLiteral("failed"));
    QVERIFY(failed->unavailable());
    QVERIFY(!InviteDetailsCache::of(context)->find("no-such-invite"));
    const auto retried = cardFor(context, "no-such-invite");
    QCOMPARE(retried->phase(), QStringLiteral("loading"));
    QVERIFY(settled(*retried));
    QCOMPARE(client.network().count("GET", missing), 2);

    // A card whose code changes drops the old one's answer.
    const auto moving = cardFor(context, "no-such-invite");
    moving->setCode("lounge-demo");
    QCOMPARE(moving->phase(), QStringLiteral("ready"));
    QTRY_COMPARE(client.network().finished, int(client.network().sent().size()));
    QCOMPARE(moving->phase(), QStringLiteral("ready"));
  }
};

QTEST_MAIN(InviteCardTest)
#include "tst_invite_card.moc"
