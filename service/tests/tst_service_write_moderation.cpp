/*
 * Starts a real service process and drives it over HTTP with data-driven rows that cross a way of
 * writing with a standing of the writer. The server, the slow channel and the message to forward
 * are built once and shared, while each case registers its own writer, so one row's rate count or
 * slow-mode window does not reach the next. A case brings the writer into the standing, takes a
 * snapshot of the messages through another account, makes the write, and then compares status,
 * code and content. The snapshot has to come after the setup, because the setup posts messages
 * too.
 */
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTest>

using namespace murmela::testing;

// Text mute, time-out, slow mode and the message rate hold for every way a message gets written into a
// channel: a send, an edit and a forward answer alike, and a refused write leaves the channel as it was.
// In a direct conversation blocks and the message rate hold for edits as for sends.
class ServiceWriteModerationTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test runs no test function when this one fails, so the slots below can rely on the ids
  // stored here.
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_owner = m_api->registerUser("owner");
    Scenario world(*m_api);
    m_server = world.createServer(m_owner);
    m_slowChannelId = m_api
                          ->post("/api/servers/" + m_server.serverId + "/channels",
                                 QJsonObject{{"name", "slow"}, {"type", "text"}}, m_owner.accessToken)
                          .object()
                          .value("id")
                          .toString();
    // 600 seconds is far longer than a case runs, so a second write by the same user still falls
    // into the window its first one opened.
    QCOMPARE(m_api
                 ->request("PATCH", "/api/servers/" + m_server.serverId + "/channels/" + m_slowChannelId,
                           QJsonObject{{"name", "slow"}, {"slowmodeSeconds", 600}}, m_owner.accessToken)
                 .status,
             200);
    // The owner writes the source, so a forwarded copy can be told from it by its authorId.
    m_sourceMessageId = world.sendMessage(m_server.textChannelId, m_owner, "worth passing on");
    QVERIFY(!m_sourceMessageId.isEmpty());
  }

  // Three actions times six standings give 18 rows, named like "edit, timed out".
  void everyWriteObeysModeration_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("standing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QString blocked = "messages.send_blocked";
    const QString slow = "messages.slowmode_rate_limited";
    const QString rate = "messages.rate_limited";
    // A status of 0 means that the write succeeds. The success status depends on the action, so it
    // is filled in when the row is added.
    struct Standing {
      const char* name;
      int status;
      QString code;
    };
    const QList<Standing> standings{{"plain", 0, {}},
                                    {"text muted", 403, blocked},
                                    {"timed out", 403, blocked},
                                    {"in slow mode", 429, slow},
                                    {"in slow mode with ManageMessages", 0, {}},
                                    {"over the message rate", 429, rate}};
    const QList<QPair<QString, int>> actions{{"send", 201}, {"edit", 200}, {"forward", 200}};
    // "forward, plain" has status 0 and becomes 200, "send, plain" becomes 201, and "send, text
    // muted" keeps its 403.
    for (const auto& [action, okStatus] : actions)
      for (const Standing& s : standings)
        QTest::addRow("%s, %s", qPrintable(action), s.name)
            << action << QString(s.name) << (s.status ? s.status : okStatus) << s.code;
  }

  // The standing is matched by its text: a row renamed in the data function without the same
  // change here would skip its setup and run as a plain write.
  void everyWriteObeysModeration() {
    QFETCH(QString, action);
    QFETCH(QString, standing);
    QFETCH(int, status);
    QFETCH(QString, code);
    const Account writer = newMember(standing == "in slow mode with ManageMessages");
    // The prefix matches both slow-mode rows, with and without ManageMessages.
    const bool slowChannel = standing.startsWith("in slow mode");
    const QString channelId = slowChannel ? m_slowChannelId : m_server.textChannelId;
    const QString messages = "/api/channels/" + channelId + "/messages";

    // The writer's own earlier message: the one to edit, and the start of the slow-mode window.
    QString ownId;
    // This has to precede the mute, the time-out and the filling of the rate, since each of them
    // would refuse the post. For "send, plain" it is skipped and ownId stays empty, which only the
    // edit reads.
    if (action == "edit" || slowChannel) {
      const Reply own = m_api->post(messages, QJsonObject{{"content", "first try"}}, writer.accessToken);
      QCOMPARE(own.status, 201);
      ownId = own.object().value("id").toString();
    }
    const QString member = "/api/servers/" + m_server.serverId + "/members/" + writer.userId;
    if (standing == "text muted")
      QCOMPARE(
          m_api
              ->request("PUT", member + "/text-mute", QJsonObject{{"isTextMuted", true}}, m_owner.accessToken)
              .status,
          204);
    if (standing == "timed out")
      QCOMPARE(
          m_api
              ->request("PUT", member + "/timeout", QJsonObject{{"durationMinutes", 10}}, m_owner.accessToken)
              .status,
          204);
    // Posts until the service refuses one. The cap of 50 ends the loop if no limit ever applies,
    // and the check after it then fails the row. These posts land in the channel under test,
    // because this standing uses the text channel.
    if (standing == "over the message rate") {
      int filled = 0;
      while (filled < 50 && m_api->post("/api/channels/" + m_server.textChannelId + "/messages",
                                        QJsonObject{{"content", "spam"}}, writer.accessToken)
                                    .status == 201)
        ++filled;
      QVERIFY(filled < 50);
    }

    // The owner reads the list, so the writer's standing has no part in the view. Raw bytes are
    // kept so that a changed text or an added message shows alike.
    const QByteArray before = m_api->get(messages, m_owner.accessToken).body;
    // The forward names its source channel in the path and its target in the body: in the
    // slow-mode rows it reads from the text channel and writes to the slow one.
    Reply reply;
    if (action == "send")
      reply = m_api->post(messages, QJsonObject{{"content", "hello"}}, writer.accessToken);
    else if (action == "edit")
      reply = m_api->request("PATCH", messages + "/" + ownId, QJsonObject{{"content", "second try"}},
                             writer.accessToken);
    else
      reply = m_api->post("/api/channels/" + m_server.textChannelId + "/messages/" + m_sourceMessageId +
                              "/forward",
                          QJsonObject{{"targetChannelIds", QJsonArray{channelId}}}, writer.accessToken);
    QCOMPARE(reply.status, status);
    // Only refused rows carry a code, so an empty one leads on to the checks of a successful
    // write.
    if (!code.isEmpty()) {
      QCOMPARE(reply.code(), code);
      // Both kinds of 429 must say how long to wait. A missing field reads as 0 here and fails the
      // check.
      if (status == 429)
        QVERIFY(reply.object().value("metadata").toObject().value("retryAfterSeconds").toInt() > 0);
      QCOMPARE(m_api->get(messages, m_owner.accessToken).body, before);
      return;
    }
    // The newest message is expected at the end of the list. Nobody else writes during a row, so
    // the edited message is still the last one, and its unchanged id shows that it was edited in
    // place.
    const QJsonArray after = m_api->get(messages, m_owner.accessToken).object().value("messages").toArray();
    const QJsonObject last = after.last().toObject();
    if (action == "edit") {
      QCOMPARE(last.value("id").toString(), ownId);
      QCOMPARE(last.value("content").toString(), QString("second try"));
    } else {
      // In "forward, plain" source and target are the same channel; the writer's id proves that
      // the last entry is the new copy and not the owner's original.
      QCOMPARE(last.value("authorId").toString(), writer.userId);
      QCOMPARE(last.value("content").toString(), action == "send" ? QString("hello") : "worth passing on");
    }
  }

  // A forward is all or nothing: one target in its slow-mode window keeps the copy out of every target.
  void forwardRefusedByOneTargetWritesNowhere() {
    // Without ManageMessages, as that would lift the slow mode this case depends on.
    const Account writer = newMember(false);
    // Opens the writer's slow-mode window in one of the two targets.
    QCOMPARE(m_api
                 ->post("/api/channels/" + m_slowChannelId + "/messages", QJsonObject{{"content", "hi"}},
                        writer.accessToken)
                 .status,
             201);
    const QString open = "/api/channels/" + m_server.textChannelId + "/messages";
    const QByteArray before = m_api->get(open, m_owner.accessToken).body;
    // The open channel comes first in the list, so a service that wrote target by target would
    // already have left a copy there when the slow one refused.
    const Reply reply =
        m_api->post(open + "/" + m_sourceMessageId + "/forward",
                    QJsonObject{{"targetChannelIds", QJsonArray{m_server.textChannelId, m_slowChannelId}}},
                    writer.accessToken);
    QCOMPARE(reply.status, 429);
    QCOMPARE(reply.code(), QString("messages.slowmode_rate_limited"));
    QCOMPARE(m_api->get(open, m_owner.accessToken).body, before);
  }

  // A direct conversation's writes: a block in either direction and the message rate hold for an edit as
  // for a send.
  void conversationWritesObeyBlocksAndTheRate_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("standing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // Two actions times four standings give 8 rows. "blocks" means the writer has blocked the
    // other, "blocked" the reverse.
    for (const auto& [action, ok] : QList<QPair<QString, int>>{{"send", 201}, {"edit", 200}}) {
      QTest::addRow("%s, plain", qPrintable(action)) << action << "plain" << ok << QString();
      QTest::addRow("%s, writer blocked the other", qPrintable(action))
          << action << "blocks" << 403 << "messages.direct_message_blocked";
      QTest::addRow("%s, the other blocked the writer", qPrintable(action))
          << action << "blocked" << 403 << "messages.direct_message_blocked";
      QTest::addRow("%s, over the message rate", qPrintable(action))
          << action << "rate" << 429 << "messages.rate_limited";
    }
  }

  void conversationWritesObeyBlocksAndTheRate() {
    QFETCH(QString, action);
    QFETCH(QString, standing);
    QFETCH(int, status);
    QFETCH(QString, code);
    // Both names draw on one counter, so a row may get writer5 and reader6, and no name comes
    // twice.
    const Account writer = m_api->registerUser(QStringLiteral("writer%1").arg(++m_members));
    const Account other = m_api->registerUser(QStringLiteral("reader%1").arg(++m_members));
    Scenario(*m_api).befriend(writer, other);
    const QString id =
        m_api->post("/api/conversations/direct/" + other.userId, QJsonObject{}, writer.accessToken)
            .object()
            .value("id")
            .toString();
    const QString messages = "/api/conversations/" + id + "/messages";
    // Sent in every row while writing is still allowed: after a block or a full rate there would
    // be no message to edit.
    const Reply own = m_api->post(messages, QJsonObject{{"content", "first try"}}, writer.accessToken);
    QCOMPARE(own.status, 201);
    if (standing == "blocks" || standing == "blocked") {
      // The references only swap the roles: for "blocks" the writer's token blocks the other, for
      // "blocked" the other's token blocks the writer.
      const Account& blocker = standing == "blocks" ? writer : other;
      const Account& target = standing == "blocks" ? other : writer;
      // Integer division accepts any 2xx answer: 200, 201 and 204 all give 2, while 403 gives 4.
      QCOMPARE(m_api->post("/api/friends/blocks", QJsonObject{{"targetUserId", target.userId}},
                           blocker.accessToken)
                       .status /
                   100,
               2);
    }
    // The same bounded filling as for channels, here within the conversation itself.
    if (standing == "rate") {
      int filled = 0;
      while (filled < 50 &&
             m_api->post(messages, QJsonObject{{"content", "spam"}}, writer.accessToken).status == 201)
        ++filled;
      QVERIFY(filled < 50);
    }
    const QByteArray before = m_api->get(messages, other.accessToken).body;
    const Reply reply = action == "send"
                            ? m_api->post(messages, QJsonObject{{"content", "hello"}}, writer.accessToken)
                            : m_api->request("PATCH", messages + "/" + own.object().value("id").toString(),
                                             QJsonObject{{"content", "second try"}}, writer.accessToken);
    QCOMPARE(reply.status, status);
    if (!code.isEmpty()) {
      QCOMPARE(reply.code(), code);
      QCOMPARE(m_api->get(messages, other.accessToken).body, before);
    } else {
      // A successful write is checked by the message in its own reply, not by reading the list
      // again.
      QCOMPARE(reply.object().value("content").toString(),
               action == "send" ? QString("hello") : "second try");
    }
  }

private:
  // A fresh member (the message rate and slow mode are counted per user); a moderator holds
  // ManageMessages, which lifts slow mode.
  Account newMember(bool moderator) {
    // The counter lives as long as the test object, so names stay unique across rows and test
    // functions.
    const Account a = m_api->registerUser(QStringLiteral("writer%1").arg(++m_members));
    Scenario world(*m_api);
    // The QtTest check macros return without a value and can't stand in a function that returns an
    // Account, so a failed join is only logged.
    if (world.join(m_server, m_owner, a) != 200)
      qWarning() << "[test] join failed for" << a.username;
    if (moderator)
      world.grantRole(m_server, m_owner, a, {"ViewChannel", "SendMessages", "ManageMessages"});
    return a;
  }

  // Declared before the client, so it is destroyed after it.
  ServiceProcess m_service;
  // A pointer, because the client needs the base URL and can be made only once the service has
  // started.
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner;
  ServerSetup m_server;
  QString m_slowChannelId;
  QString m_sourceMessageId;
  int m_members = 0;
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ServiceWriteModerationTest)
#include "tst_service_write_moderation.moc"
