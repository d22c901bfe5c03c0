/*
 * Plays through server moderation with an owner, a moderator with a chosen set of rights and a
 * plain member. A typical slot tries an action without the right, repeats it with the right, and
 * then checks the stored state over HTTP and often the event sent to the affected user over a hub
 * connection. The three accounts and their server are shared by all slots, so a slot that mutes or
 * times out the member must undo it. The log check near the end also depends on actions done by
 * the slots before it.
 */
#include "HubTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTest>

using namespace murmela::testing;

namespace {

// Hub messages carry their payload as the first entry of "arguments". A missing message or an
// empty list gives an empty object, so the caller's comparison fails with a readable result
// instead of a crash.
QJsonObject firstArgument(const std::optional<QJsonObject>& message) {
  return message ? message->value("arguments").toArray().at(0).toObject() : QJsonObject{};
}

} // namespace

// Invites, bans, timeouts, mutes, kicks, message reports, the moderation log and platform-wide revocation.
class ServiceModerationTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_owner = m_api->registerUser("owner");
    m_mod = m_api->registerUser("moderator");
    m_member = m_api->registerUser("member");
    Scenario world(*m_api);
    m_server = world.createServer(m_owner);
    QCOMPARE(world.join(m_server, m_owner, m_mod), 200);
    QCOMPARE(world.join(m_server, m_owner, m_member), 200);
    // The moderator gets these rights through a role and the member gets none, so the same request
    // sent by both shows whether a right is checked.
    world.grantRole(m_server, m_owner, m_mod,
                    {"KickMembers", "MuteMembers", "BanMembers", "TimeoutMembers", "MoveMembers",
                     "ManageInvites", "CreateInvites", "ViewChannel", "SendMessages"});
  }

  // Follows several invites through their life: a dated one, an unlimited one, one with a single
  // use, and a vanity code. The account "second" is refused by the used-up and the expired code
  // and gets in only at the end.
  void invitesExpireAndRunOut() {
    const QString base = "/api/servers/" + m_server.serverId + "/invites";
    const Reply day =
        m_api->post(base, QJsonObject{{"expiresInHours", 24}, {"isUnlimited", false}}, m_owner.accessToken);
    QCOMPARE(day.status, 201);
    const QDateTime expires =
        QDateTime::fromString(day.object().value("expiresAt").toString(), Qt::ISODateWithMs);
    // 24 hours are 86400 seconds. The two-minute margin covers the time between the service
    // setting the date and this check, and small clock differences.
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().secsTo(expires) - 24 * 3600) < 120);
    // The field must be present and null. A missing key would give an undefined value, for which
    // isNull() is false.
    QVERIFY(m_api
                ->post(base, QJsonObject{{"expiresInHours", QJsonValue()}, {"isUnlimited", true}},
                       m_owner.accessToken)
                .object()
                .value("expiresAt")
                .isNull());
    QCOMPARE(m_api->post(base, QJsonObject{{"isUnlimited", true}}, m_member.accessToken).status, 403);

    const QString once =
        m_api->post(base, QJsonObject{{"maxUses", 1}}, m_owner.accessToken).object().value("code").toString();
    const Account first = m_api->registerUser("first");
    const Account second = m_api->registerUser("second");
    QCOMPARE(m_api->post("/api/invites/" + once + "/join", QJsonObject{}, first.accessToken).status, 200);
    const Reply used = m_api->post("/api/invites/" + once + "/join", QJsonObject{}, second.accessToken);
    QCOMPARE(used.code(), QString("invites.max_uses_exceeded"));

    const QString old = day.object().value("code").toString();
    // Moves the end date into the past directly in the database, so expiry can be tested without
    // waiting a day. The running service must notice it on the next request.
    m_service.sql("UPDATE invites SET expires_at = '2000-01-01T00:00:00.000Z' WHERE code = ?", {old});
    QCOMPARE(m_api->get("/api/invites/" + old, second.accessToken).code(), QString("invites.expired"));
    QCOMPARE(m_api->post("/api/invites/" + old + "/join", QJsonObject{}, second.accessToken).code(),
             QString("invites.expired"));
    // After two refused joins the server must not appear in the account's list, so a refusal may
    // not leave a membership behind.
    QVERIFY(!m_api->get("/api/servers", second.accessToken).body.contains(m_server.serverId.toUtf8()));

    // Deleting needs ManageInvites; a deleted code is gone.
    const QString id = day.object().value("id").toString();
    // The refused attempt comes first, while the invite still exists; after the moderator's delete
    // there would be nothing left to refuse.
    QCOMPARE(m_api->request("DELETE", base + "/" + id, QJsonValue::Undefined, m_member.accessToken).status,
             403);
    QCOMPARE(m_api->request("DELETE", base + "/" + id, QJsonValue::Undefined, m_mod.accessToken).status, 204);
    QCOMPARE(m_api->get("/api/invites/" + old, second.accessToken).code(), QString("invites.not_found"));

    // A vanity code works as an unlimited invite.
    QCOMPARE(m_api
                 ->request("PUT", "/api/servers/" + m_server.serverId + "/vanity",
                           QJsonObject{{"code", "Modland"}}, m_owner.accessToken)
                 .status,
             200);
    // The code was set as "Modland" and is looked up as "modland", so upper and lower case must
    // not matter.
    QCOMPARE(m_api->get("/api/invites/modland", second.accessToken).object().value("serverId").toString(),
             m_server.serverId);
    QCOMPARE(m_api->post("/api/invites/modland/join", QJsonObject{}, second.accessToken).status, 200);
  }

  // Sends an invite as a private message and reads it back as the receiver, then goes through the
  // reasons for refusing. Each refusal uses a different target, so one condition cannot hide
  // another.
  void directInviteArrivesAsAMessage() {
    const Account guest = m_api->registerUser("guest");
    const QString path = "/api/servers/" + m_server.serverId + "/invites/direct-messages";
    const Reply sent = m_api->post(path, QJsonObject{{"targetUserId", guest.userId}}, m_owner.accessToken);
    QCOMPARE(sent.status, 201);
    const QString code = sent.object().value("invite").toObject().value("code").toString();
    const QString conversationId = sent.object().value("conversationId").toString();
    const QJsonArray messages =
        m_api->get("/api/conversations/" + conversationId + "/messages", guest.accessToken)
            .object()
            .value("messages")
            .toArray();
    // The message text is a fixed prefix followed by the invite code, and the code must also work
    // with the ordinary invite lookup.
    QCOMPARE(messages.last().toObject().value("content").toString(), "murmela-invite:" + code);
    QCOMPARE(m_api->get("/api/invites/" + code, guest.accessToken).object().value("serverId").toString(),
             m_server.serverId);

    QCOMPARE(m_api->post(path, QJsonObject{{"targetUserId", m_member.userId}}, m_owner.accessToken).code(),
             QString("invites.target_already_member"));
    QCOMPARE(m_api->post(path, QJsonObject{{"targetUserId", m_owner.userId}}, m_owner.accessToken).code(),
             QString("invites.target_user_invalid"));
    // This account has turned off messages from people who are not friends, and the owner is not
    // its friend. The next one allows them but has blocked the owner, which has to give a
    // different code.
    const Account shy = m_api->registerUser("shy");
    m_api->request("PATCH", "/api/users/me", QJsonObject{{"allowDirectMessagesFromNonFriends", false}},
                   shy.accessToken);
    QCOMPARE(m_api->post(path, QJsonObject{{"targetUserId", shy.userId}}, m_owner.accessToken).code(),
             QString("invites.direct_message_disabled"));
    const Account grumpy = m_api->registerUser("grumpy");
    m_api->post("/api/friends/blocks", QJsonObject{{"targetUserId", m_owner.userId}}, grumpy.accessToken);
    QCOMPARE(m_api->post(path, QJsonObject{{"targetUserId", grumpy.userId}}, m_owner.accessToken).code(),
             QString("invites.direct_message_blocked"));
  }

  // Checks both kinds of mute in three places: the event the member receives, the stored member
  // record, and the effect on sending.
  void muteAndTextMuteReachTheMember() {
    HubTestClient hub;
    // The connection must be open before the mute is requested, so that the member is listening
    // when the event is sent.
    QVERIFY(hub.open(m_service.baseUrl(), m_member.accessToken));
    QVERIFY(hub.handshake());
    const QString member = "/api/servers/" + m_server.serverId + "/members/" + m_member.userId;
    QCOMPARE(
        m_api->request("PUT", member + "/mute", QJsonObject{{"isMuted", true}}, m_mod.accessToken).status,
        204);
    const QJsonObject muted = firstArgument(hub.waitFor(1, "ServerMuteStateChanged"));
    QCOMPARE(muted.value("serverId").toString(), m_server.serverId);
    QVERIFY(muted.value("isMuted").toBool());
    QVERIFY(memberRecord(m_member.userId).value("isMuted").toBool());

    QCOMPARE(
        m_api->request("PUT", member + "/text-mute", QJsonObject{{"isTextMuted", true}}, m_mod.accessToken)
            .status,
        204);
    QVERIFY(firstArgument(hub.waitFor(1, "ServerTextMuteStateChanged")).value("isTextMuted").toBool());
    const Reply refused = m_api->post("/api/channels/" + m_server.textChannelId + "/messages",
                                      QJsonObject{{"content", "hello"}}, m_member.accessToken);
    // A text mute answers with the same code as a timeout, so this code alone does not tell a
    // client which of the two applies.
    QCOMPARE(refused.code(), QString("messages.send_blocked"));
    // Both mutes are lifted because later slots post as this member and expect 201. These two
    // requests also produce the unmute entries that the log check looks for.
    m_api->request("PUT", member + "/text-mute", QJsonObject{{"isTextMuted", false}}, m_mod.accessToken);
    m_api->request("PUT", member + "/mute", QJsonObject{{"isMuted", false}}, m_mod.accessToken);
    QCOMPARE(m_api
                 ->post("/api/channels/" + m_server.textChannelId + "/messages",
                        QJsonObject{{"content", "hello"}}, m_member.accessToken)
                 .status,
             201);
    // Nobody acts on the owner or on themselves.
    QCOMPARE(m_api
                 ->request("PUT",
                           "/api/servers/" + m_server.serverId + "/members/" + m_owner.userId + "/mute",
                           QJsonObject{{"isMuted", true}}, m_mod.accessToken)
                 .status,
             403);
    QCOMPARE(
        m_api->request("PUT", member + "/mute", QJsonObject{{"isMuted", true}}, m_member.accessToken).status,
        403);
  }

  // A user may report a given message once, but different users may report the same one. Reporting
  // one's own message is refused.
  void channelMessageReports() {
    const QString message = Scenario(*m_api).sendMessage(m_server.textChannelId, m_owner, "report me");
    const QString report = "/api/channels/" + m_server.textChannelId + "/messages/" + message + "/report";
    // The report refused for its 501 characters must not count as made, or the next one would be
    // turned away as a duplicate.
    QCOMPARE(m_api->post(report, QJsonObject{{"reason", QString(501, 'x')}}, m_member.accessToken).code(),
             QString("messages.report_reason_too_long"));
    QCOMPARE(m_api->post(report, QJsonObject{{"reason", "spam"}}, m_member.accessToken).status, 204);
    QCOMPARE(m_api->post(report, QJsonObject{}, m_member.accessToken).code(),
             QString("messages.report_already_exists"));
    // An empty body is accepted, so the reason is optional.
    QCOMPARE(m_api->post(report, QJsonObject{}, m_mod.accessToken).status, 204);
    QCOMPARE(m_api->post(report, QJsonObject{}, m_owner.accessToken).code(),
             QString("messages.self_report_forbidden"));
  }

  // A timeout needs exactly one of a duration or an end date, and it must lie ahead and not too
  // far off. The rows marked false each break one of these rules or give a date that cannot be
  // read.
  void timeoutBlocksSendingUntilCleared_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("valid");
    QTest::newRow("minutes") << QJsonObject{{"durationMinutes", 60}, {"reason", "calm down"}} << true;
    QTest::newRow("until") << QJsonObject{{"untilUtc",
                                           QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)}}
                           << true;
    QTest::newRow("neither") << QJsonObject{} << false;
    QTest::newRow("both") << QJsonObject{{"durationMinutes", 5}, {"untilUtc", "2099-01-01T00:00:00Z"}}
                          << false;
    QTest::newRow("zero") << QJsonObject{{"durationMinutes", 0}} << false;
    QTest::newRow("past") << QJsonObject{{"untilUtc", "2001-01-01T00:00:00Z"}} << false;
    // 60 * 24 * 60 minutes are 86400 minutes, or 60 days.
    QTest::newRow("too long") << QJsonObject{{"durationMinutes", 60 * 24 * 60}} << false;
    QTest::newRow("garbage") << QJsonObject{{"untilUtc", "soon"}} << false;
  }
  // Valid rows apply the timeout, check it and clear it again. That lets the next row start from a
  // member without one, which the check for refused rows depends on.
  void timeoutBlocksSendingUntilCleared() {
    QFETCH(QJsonObject, body);
    QFETCH(bool, valid);
    const QString path = "/api/servers/" + m_server.serverId + "/members/" + m_member.userId + "/timeout";
    const Reply applied = m_api->request("PUT", path, body, m_mod.accessToken);
    if (!valid) {
      QCOMPARE(applied.code(), QString("moderation.timeout_duration_invalid"));
      // A refused request must leave the record untouched, and the field has to be there as null.
      // memberRecord() returns an empty object for an unknown user, which would fail this check.
      QVERIFY(memberRecord(m_member.userId).value("timedOutUntil").isNull());
      return;
    }
    QCOMPARE(applied.status, 204);
    // The field holds an end time rather than a flag, so a timeout counts as active only while
    // that time is still ahead.
    QVERIFY(QDateTime::fromString(memberRecord(m_member.userId).value("timedOutUntil").toString(),
                                  Qt::ISODateWithMs) > QDateTime::currentDateTimeUtc());
    QCOMPARE(m_api
                 ->post("/api/channels/" + m_server.textChannelId + "/messages",
                        QJsonObject{{"content", "x"}}, m_member.accessToken)
                 .code(),
             QString("messages.send_blocked"));
    QCOMPARE(m_api->request("DELETE", path, QJsonValue::Undefined, m_mod.accessToken).status, 204);
    QVERIFY(memberRecord(m_member.userId).value("timedOutUntil").isNull());
    // Proves that clearing takes effect at once: the same message that was blocked a moment ago is
    // now accepted.
    QCOMPARE(m_api
                 ->post("/api/channels/" + m_server.textChannelId + "/messages",
                        QJsonObject{{"content", "x"}}, m_member.accessToken)
                 .status,
             201);
  }

  // Takes one account through join, ban, refused return, lifted ban and new join. Its own account
  // is used so that the shared member keeps its place on the server.
  void banRemovesAndKeepsOut() {
    const Account troll = m_api->registerUser("troll");
    Scenario world(*m_api);
    QCOMPARE(world.join(m_server, m_owner, troll), 200);
    HubTestClient hub;
    // Opened while the account is still a member. The same connection later has to receive the
    // news that the ban was lifted, when it no longer belongs to the server.
    QVERIFY(hub.open(m_service.baseUrl(), troll.accessToken));
    QVERIFY(hub.handshake());
    const QString path = "/api/servers/" + m_server.serverId + "/members/" + troll.userId + "/ban";
    QCOMPARE(
        m_api->request("PUT", path, QJsonObject{{"reason", "spam"}, {"isActive", true}}, m_member.accessToken)
            .status,
        403);
    QCOMPARE(
        m_api->request("PUT", path, QJsonObject{{"reason", "spam"}, {"isActive", true}}, m_mod.accessToken)
            .status,
        204);
    const QJsonObject event = firstArgument(hub.waitFor(1, "ServerBanStateChanged"));
    QCOMPARE(event.value("userId").toString(), troll.userId);
    QVERIFY(event.value("isActive").toBool());
    // To a banned user the server looks as if it did not exist, hence 404. Joining with an invite
    // gives 403 instead, because there the ban itself is the reason.
    QCOMPARE(m_api->get("/api/servers/" + m_server.serverId, troll.accessToken).status, 404);
    QCOMPARE(world.join(m_server, m_owner, troll), 403);

    QJsonArray bans = m_api->get("/api/servers/" + m_server.serverId + "/bans", m_mod.accessToken).array();
    // Exactly one entry, so no other slot before this one may leave a ban on the shared server,
    // and the refused attempt by the member must not have created one.
    QCOMPARE(bans.size(), 1);
    QCOMPARE(bans.at(0).toObject().value("actorDisplayName").toString(), QString("moderator"));
    QCOMPARE(bans.at(0).toObject().value("reason").toString(), QString("spam"));
    QCOMPARE(m_api->get("/api/servers/" + m_server.serverId + "/bans", m_member.accessToken).status, 403);

    QCOMPARE(m_api->request("DELETE", path, QJsonValue::Undefined, m_mod.accessToken).status, 204);
    QVERIFY(!firstArgument(hub.waitFor(1, "ServerBanStateChanged")).value("isActive").toBool());
    bans = m_api->get("/api/servers/" + m_server.serverId + "/bans", m_mod.accessToken).array();
    // Lifting a ban keeps its entry as a record, marked inactive and with the time it was lifted.
    // A client must therefore read isActive and not take the presence of an entry as a ban.
    QVERIFY(!bans.at(0).toObject().value("isActive").toBool());
    QVERIFY(!bans.at(0).toObject().value("liftedAt").isNull());
    QCOMPARE(world.join(m_server, m_owner, troll), 200);
  }

  // Covers the two ways to lose membership short of a ban, being removed and leaving, and then
  // reads the log that has built up over the slots so far.
  void kickTellsTheMemberAndTheLogRecordsEverything() {
    const Account leaver = m_api->registerUser("leaver");
    Scenario world(*m_api);
    QCOMPARE(world.join(m_server, m_owner, leaver), 200);
    HubTestClient hub;
    QVERIFY(hub.open(m_service.baseUrl(), leaver.accessToken));
    QVERIFY(hub.handshake());
    QCOMPARE(m_api
                 ->request("DELETE", "/api/servers/" + m_server.serverId + "/members/" + leaver.userId,
                           QJsonValue::Undefined, m_mod.accessToken)
                 .status,
             204);
    QCOMPARE(firstArgument(hub.waitFor(1, "ServerRemoved")).value("serverId").toString(), m_server.serverId);
    QCOMPARE(m_api->get("/api/servers/" + m_server.serverId + "/members", leaver.accessToken).status, 404);

    // Leaving on one's own also tells one's other sessions.
    QCOMPARE(world.join(m_server, m_owner, leaver), 200);
    QCOMPARE(m_api
                 ->request("DELETE", "/api/servers/" + m_server.serverId + "/membership",
                           QJsonValue::Undefined, leaver.accessToken)
                 .status,
             204);
    // Waits on the connection opened before the kick, so losing a server must not end the user's
    // hub session.
    QVERIFY(hub.waitFor(1, "ServerRemoved"));

    QStringList actions;
    for (const QJsonValue& v :
         m_api->get("/api/servers/" + m_server.serverId + "/moderation/logs", m_mod.accessToken).array())
      actions << v.toObject().value("actionType").toString();
    // Only the kick comes from this slot. The mutes come from muteAndTextMuteReachTheMember, the
    // timeouts from timeoutBlocksSendingUntilCleared and the bans from banRemovesAndKeepsOut, so
    // those must run first. This slot cannot pass when run alone.
    for (const char* expected : {"kick", "ban", "ban_lifted", "timeout", "timeout_cleared", "mute", "unmute",
                                 "text_mute", "text_unmute"})
      QVERIFY2(actions.contains(QString::fromLatin1(expected)), expected);
    // The account left on its own after it was kicked, yet the kick is still the newest entry, so
    // leaving voluntarily must not be logged after it.
    QCOMPARE(actions.first(), QString("kick")); // newest first
    QCOMPARE(
        m_api->get("/api/servers/" + m_server.serverId + "/moderation/logs", m_member.accessToken).status,
        403);
  }

  // Revocation works on the whole account rather than one server: it ends the open connection,
  // makes the token useless and stops new logins.
  void platformRevocationSignsTheUserOutEverywhere() {
    const Account admin = m_api->registerUser("admin");
    const Account spammer = m_api->registerUser("spammer");
    QCOMPARE(
        m_api->post("/api/admin/users/" + spammer.userId + "/revoke-access", QJsonObject{}, admin.accessToken)
            .status,
        403);
    // The right is granted by running the service program once with this option. The admin's token
    // was issued earlier and is not renewed, so the service may not rely on rights fixed when the
    // token was made.
    QCOMPARE(m_service.runOnce({"--grant-platform-admin", "admin"}), 0);
    HubTestClient hub;
    QVERIFY(hub.open(m_service.baseUrl(), spammer.accessToken));
    QVERIFY(hub.handshake());
    QCOMPARE(
        m_api->post("/api/admin/users/" + spammer.userId + "/revoke-access", QJsonObject{}, admin.accessToken)
            .status,
        204);
    // The event must arrive before the connection is closed; otherwise the client could not tell a
    // revocation from a network failure.
    QVERIFY(hub.waitFor(1, "PlatformAccessRevoked"));
    QVERIFY(hub.waitForDisconnect());
    QCOMPARE(m_api->get("/api/users/me", spammer.accessToken).status, 401);
    const Reply login =
        m_api->post("/api/auth/login", QJsonObject{{"identifier", "spammer"}, {"password", "password-123"}});
    // A 401 on the old token says the session is over, while 403 with its own code at login says
    // that a new one will not be given.
    QCOMPARE(login.status, 403);
    QCOMPARE(login.code(), QString("auth.platform_banned"));
    QVERIFY(login.object().value("message").toString().contains("platform-wide"));

    // The offline command does the same to the stored sessions.
    const Account other = m_api->registerUser("otherspammer");
    // This runs beside the live service, which has to refuse the token on its next request without
    // being restarted.
    QCOMPARE(m_service.runOnce({"--revoke-user", "otherspammer"}), 0);
    QCOMPARE(m_api->get("/api/users/me", other.accessToken).status, 401);
  }

private:
  // Reads the member list as the owner, whose access no slot changes, so the result does not
  // depend on the state of the member being checked. An unknown id gives an empty object.
  QJsonObject memberRecord(const QString& userId) {
    for (const QJsonValue& m :
         m_api->get("/api/servers/" + m_server.serverId + "/members", m_owner.accessToken).array())
      if (m.toObject().value("userId").toString() == userId)
        return m.toObject();
    return {};
  }

  // The process is declared first and therefore destroyed last, after the client that uses it.
  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner, m_mod, m_member;
  ServerSetup m_server;
};

QTEST_GUILESS_MAIN(ServiceModerationTest)
#include "tst_service_moderation.moc"
