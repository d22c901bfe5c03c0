#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTest>

using namespace murmela::testing;

// Who may call what: a plain member (everyone role only) and a non-member against the endpoints that
// need a permission, plus overwrites and the role hierarchy.
class ServiceAccessTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_owner = m_api->registerUser("owner");
    m_member = m_api->registerUser("member");
    m_outsider = m_api->registerUser("outsider");
    m_serverId = m_api->post("/api/servers", QJsonObject{{"name", "Guarded"}}, m_owner.accessToken)
                     .object()
                     .value("id")
                     .toString();
    for (const QJsonValue& c :
         m_api->get("/api/servers/" + m_serverId + "/channels", m_owner.accessToken).array())
      if (c.toObject().value("type").toString() == "text")
        m_channelId = c.toObject().value("id").toString();
    const QString code =
        m_api->post("/api/servers/" + m_serverId + "/invites", QJsonObject{}, m_owner.accessToken)
            .object()
            .value("code")
            .toString();
    QCOMPARE(m_api->post("/api/invites/" + code + "/join", QJsonObject{}, m_member.accessToken).status, 200);
    m_messageId = m_api
                      ->post("/api/channels/" + m_channelId + "/messages",
                             QJsonObject{{"content", "owner's"}}, m_owner.accessToken)
                      .object()
                      .value("id")
                      .toString();
  }

  void endpointsByRole_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("memberStatus");
    QTest::addColumn<int>("outsiderStatus");
    const QString s = "/api/servers/{s}";
    const QString c = "/api/channels/{c}";
    QTest::newRow("rename server") << QByteArray("PATCH") << s << QJsonObject{{"name", "Taken"}} << 403
                                   << 404;
    QTest::newRow("vanity") << QByteArray("PUT") << s + "/vanity" << QJsonObject{{"code", "guarded"}} << 403
                            << 404;
    QTest::newRow("delete server") << QByteArray("DELETE") << s << QJsonObject{} << 403 << 404;
    QTest::newRow("create channel") << QByteArray("POST") << s + "/channels" << QJsonObject{{"name", "x"}}
                                    << 403 << 404;
    QTest::newRow("delete channel") << QByteArray("DELETE") << s + "/channels/{c}" << QJsonObject{} << 403
                                    << 404;
    QTest::newRow("reorder layout") << QByteArray("PUT") << s + "/channels/layout" << QJsonObject{} << 403
                                    << 404;
    QTest::newRow("replace overwrites")
        << QByteArray("PUT") << s + "/channels/{c}/permissions" << QJsonObject{} << 403 << 404;
    QTest::newRow("create role") << QByteArray("POST") << s + "/roles" << QJsonObject{} << 403 << 404;
    QTest::newRow("member roles of owner") << QByteArray("PUT") << s + "/members/{o}/roles"
                                           << QJsonObject{{"roleIds", QJsonArray{}}} << 403 << 404;
    QTest::newRow("list invites") << QByteArray("GET") << s + "/invites" << QJsonObject{} << 403 << 404;
    QTest::newRow("unlimited invite")
        << QByteArray("POST") << s + "/invites" << QJsonObject{{"isUnlimited", true}} << 403 << 404;
    QTest::newRow("pin") << QByteArray("PUT") << c + "/messages/{m}/pin" << QJsonObject{} << 403 << 404;
    QTest::newRow("delete others' message")
        << QByteArray("DELETE") << c + "/messages/{m}" << QJsonObject{} << 403 << 404;
    QTest::newRow("clear reactions") << QByteArray("DELETE") << c + "/messages/{m}/reactions" << QJsonObject{}
                                     << 403 << 404;
    QTest::newRow("read members") << QByteArray("GET") << s + "/members" << QJsonObject{} << 200 << 404;
    QTest::newRow("read history") << QByteArray("GET") << c + "/messages" << QJsonObject{} << 200 << 404;
    QTest::newRow("react") << QByteArray("PUT") << c + "/messages/{m}/reactions/me"
                           << QJsonObject{{"unicodeEmoji", "👍"}} << 200 << 404;
  }
  void endpointsByRole() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(int, memberStatus);
    QFETCH(int, outsiderStatus);
    path.replace("{s}", m_serverId)
        .replace("{c}", m_channelId)
        .replace("{m}", m_messageId)
        .replace("{o}", m_owner.userId);
    const QByteArray before = snapshot();
    const Reply outsider = m_api->request(method, path, body, m_outsider.accessToken);
    QCOMPARE(outsider.status, outsiderStatus);
    const Reply member = m_api->request(method, path, body, m_member.accessToken);
    QCOMPARE(member.status, memberStatus);
    if (memberStatus == 403) {
      QVERIFY(!member.code().isEmpty());
      QCOMPARE(snapshot(), before); // a refused call changes nothing
    }
    QCOMPARE(m_api->request(method, path, body, QString()).status, 401);
  }

  void overwritesHideAndReopenChannels() {
    const QString perms = "/api/servers/" + m_serverId + "/channels/" + m_channelId + "/permissions";
    const QJsonArray hide{QJsonObject{{"targetType", "Everyone"},
                                      {"allowPermissions", QJsonArray{}},
                                      {"denyPermissions", QJsonArray{"ViewChannel"}}}};
    QCOMPARE(m_api->request("PUT", perms, QJsonObject{{"overrides", hide}}, m_owner.accessToken).status, 204);
    QCOMPARE(m_api->get("/api/channels/" + m_channelId + "/messages", m_member.accessToken).status, 404);
    QCOMPARE(m_api->get("/api/servers/" + m_serverId + "/channels", m_member.accessToken).array().size(),
             1); // the voice channel

    const QString roleId =
        m_api->post("/api/servers/" + m_serverId + "/roles", QJsonObject{}, m_owner.accessToken)
            .object()
            .value("id")
            .toString();
    QCOMPARE(m_api
                 ->request("PUT", "/api/servers/" + m_serverId + "/members/" + m_member.userId + "/roles",
                           QJsonObject{{"roleIds", QJsonArray{roleId}}}, m_owner.accessToken)
                 .status,
             204);
    const QJsonArray reopen{hide.at(0), QJsonObject{{"targetType", "Role"},
                                                    {"targetRoleId", roleId},
                                                    {"allowPermissions", QJsonArray{"ViewChannel"}},
                                                    {"denyPermissions", QJsonArray{}}}};
    QCOMPARE(m_api->request("PUT", perms, QJsonObject{{"overrides", reopen}}, m_owner.accessToken).status,
             204);
    QCOMPARE(m_api->get("/api/channels/" + m_channelId + "/messages", m_member.accessToken).status, 200);
    QCOMPARE(m_api->get(perms, m_owner.accessToken).array().size(), 2);
    QCOMPARE(
        m_api->request("PUT", perms, QJsonObject{{"overrides", QJsonArray{}}}, m_owner.accessToken).status,
        204);
    m_api->request("PUT", "/api/servers/" + m_serverId + "/members/" + m_member.userId + "/roles",
                   QJsonObject{{"roleIds", QJsonArray{}}}, m_owner.accessToken);
  }

  void roleHierarchyAndGrants() {
    const QString roles = "/api/servers/" + m_serverId + "/roles";
    const QString high =
        m_api->post(roles, QJsonObject{}, m_owner.accessToken).object().value("id").toString();
    const QString manager =
        m_api->post(roles, QJsonObject{}, m_owner.accessToken).object().value("id").toString();
    const QString low =
        m_api->post(roles, QJsonObject{}, m_owner.accessToken).object().value("id").toString();
    // Newest roles enter at the bottom: order is high > manager > low after these positions.
    QJsonArray order{high, manager, low};
    for (const QJsonValue& r : m_api->get(roles, m_owner.accessToken).array())
      if (!r.toObject().value("isSystemDefault").toBool() && !order.contains(r.toObject().value("id")))
        order.append(r.toObject().value("id"));
    QCOMPARE(
        m_api->request("PUT", roles + "/order", QJsonObject{{"roleIds", order}}, m_owner.accessToken).status,
        204);
    QCOMPARE(m_api
                 ->request("PATCH", roles + "/" + manager,
                           QJsonObject{{"permissions", QJsonArray{"ManageRoles"}}}, m_owner.accessToken)
                 .status,
             200);
    QCOMPARE(m_api
                 ->request("PUT", "/api/servers/" + m_serverId + "/members/" + m_member.userId + "/roles",
                           QJsonObject{{"roleIds", QJsonArray{manager}}}, m_owner.accessToken)
                 .status,
             204);

    QCOMPARE(
        m_api->request("PATCH", roles + "/" + low, QJsonObject{{"name", "helpers"}}, m_member.accessToken)
            .status,
        200);
    QCOMPARE(m_api->request("PATCH", roles + "/" + high, QJsonObject{{"name", "mine"}}, m_member.accessToken)
                 .status,
             403);
    QCOMPARE(
        m_api->request("PATCH", roles + "/" + manager, QJsonObject{{"name", "mine"}}, m_member.accessToken)
            .status,
        403);
    // No handing out what one does not hold.
    QCOMPARE(m_api
                 ->request("PATCH", roles + "/" + low,
                           QJsonObject{{"permissions", QJsonArray{"Administrator"}}}, m_member.accessToken)
                 .status,
             403);
    QCOMPARE(m_api
                 ->request("PUT", "/api/servers/" + m_serverId + "/members/" + m_member.userId + "/roles",
                           QJsonObject{{"roleIds", QJsonArray{manager, high}}}, m_member.accessToken)
                 .status,
             403);
    QCOMPARE(m_api
                 ->request("PUT", "/api/servers/" + m_serverId + "/members/" + m_member.userId + "/roles",
                           QJsonObject{{"roleIds", QJsonArray{manager, low}}}, m_member.accessToken)
                 .status,
             204);
    QCOMPARE(m_api->request("DELETE", "/api/servers/" + m_serverId + "/membership", {}, m_owner.accessToken)
                 .code(),
             QString("moderation.owner_cannot_leave"));
  }

private:
  QByteArray snapshot() {
    return m_api->get("/api/servers/" + m_serverId, m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/channels", m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/roles", m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/members", m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/invites", m_owner.accessToken).body +
           m_api->get("/api/channels/" + m_channelId + "/messages", m_owner.accessToken).body;
  }

  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner, m_member, m_outsider;
  QString m_serverId, m_channelId, m_messageId;
};

QTEST_GUILESS_MAIN(ServiceAccessTest)
#include "tst_service_access.moc"
