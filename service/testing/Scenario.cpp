/*
 * Chains REST calls through one shared ServiceClient into the set-ups tests start from, carrying
 * ids from each reply into the next path. Nothing here stops a test: befriend logs a failed step,
 * join hands back the status, and elsewhere a failed call shows up as an empty id. Each call
 * blocks, so the steps run strictly in order.
 */
#include "Scenario.h"

#include <QTest>

namespace murmela::testing {

ServerSetup Scenario::createServer(const Account& owner, const QString& name) {
  ServerSetup s;
  s.serverId = m_api.post("/api/servers", QJsonObject{{"name", name}}, owner.accessToken)
                   .object()
                   .value("id")
                   .toString();
  // Whatever is not "text" lands in voiceChannelId, and with several channels of one kind the last
  // one listed wins.
  for (const QJsonValue& c :
       m_api.get("/api/servers/" + s.serverId + "/channels", owner.accessToken).array()) {
    const QJsonObject o = c.toObject();
    (o.value("type").toString() == QLatin1String("text") ? s.textChannelId : s.voiceChannelId) =
        o.value("id").toString();
  }
  return s;
}

int Scenario::join(const ServerSetup& server, const Account& inviter, const Account& joiner) {
  const QString code =
      m_api.post("/api/servers/" + server.serverId + "/invites", QJsonObject{}, inviter.accessToken)
          .object()
          .value("code")
          .toString();
  return m_api.post("/api/invites/" + code + "/join", QJsonObject{}, joiner.accessToken).status;
}

void Scenario::befriend(const Account& a, const Account& b) {
  const Reply sent =
      m_api.post("/api/friends/requests", QJsonObject{{"targetUserId", b.userId}}, a.accessToken);
  if (sent.status != 201)
    qWarning().noquote() << "[test] friend request failed" << sent.status << sent.body;
  // The request id comes from the first reply, and the call carries b's token because the person
  // asked is the one who accepts.
  const Reply accepted =
      m_api.post("/api/friends/requests/" + sent.object().value("id").toString() + "/accept", QJsonObject{},
                 b.accessToken);
  if (accepted.status != 200)
    qWarning().noquote() << "[test] accept failed" << accepted.status << accepted.body;
}

QString Scenario::sendMessage(const QString& channelId, const Account& author, const QString& content) {
  return m_api
      .post("/api/channels/" + channelId + "/messages", QJsonObject{{"content", content}}, author.accessToken)
      .object()
      .value("id")
      .toString();
}

// The role is created from an empty body first; its name and permissions follow in the PATCH, once
// the id is known.
QString Scenario::grantRole(const ServerSetup& server, const Account& owner, const Account& member,
                            const QStringList& permissions) {
  const QString base = "/api/servers/" + server.serverId;
  const QString roleId =
      m_api.post(base + "/roles", QJsonObject{}, owner.accessToken).object().value("id").toString();
  m_api.request("PATCH", base + "/roles/" + roleId,
                QJsonObject{{"name", "Staff"}, {"permissions", QJsonArray::fromStringList(permissions)}},
                owner.accessToken);
  // The PUT carries a full list of role ids, so those the member already has are collected first:
  // a member with A and B is sent A, B and the new one. Sending just the new id would leave the
  // others out.
  QStringList held;
  for (const QJsonValue& m : m_api.get(base + "/members", owner.accessToken).array())
    if (m.toObject().value("userId").toString() == member.userId)
      for (const QJsonValue& r : m.toObject().value("roleIds").toArray())
        held.append(r.toString());
  m_api.request("PUT", base + "/members/" + member.userId + "/roles",
                QJsonObject{{"roleIds", QJsonArray::fromStringList(held << roleId)}}, owner.accessToken);
  return roleId;
}

} // namespace murmela::testing
