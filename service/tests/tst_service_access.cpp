/*
 * Runs a real service and sends the same kinds of REST calls as an owner, a plain member and an
 * outsider, comparing the status codes and checking that refused calls leave no trace. The server,
 * its text channel, one message and the accounts are made once and shared, so what one test
 * changes is seen by the next. Tests therefore undo their overrides, and the later ones build on a
 * cached set of ranked roles and categories. Their order matters: one test counts the visible
 * channels and has to run before that set adds another.
 */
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
    // The new server already comes with a text and a voice channel; the text one is used
    // throughout.
    for (const QJsonValue& c :
         m_api->get("/api/servers/" + m_serverId + "/channels", m_owner.accessToken).array())
      if (c.toObject().value("type").toString() == "text")
        m_channelId = c.toObject().value("id").toString();
    // The member enters through an invite and gets no role beyond the default one. The outsider is
    // registered but never joins.
    const QString code =
        m_api->post("/api/servers/" + m_serverId + "/invites", QJsonObject{}, m_owner.accessToken)
            .object()
            .value("code")
            .toString();
    QCOMPARE(m_api->post("/api/invites/" + code + "/join", QJsonObject{}, m_member.accessToken).status, 200);
    // Written by the owner, so for the member it is someone else's message.
    m_messageId = m_api
                      ->post("/api/channels/" + m_channelId + "/messages",
                             QJsonObject{{"content", "owner's"}}, m_owner.accessToken)
                      .object()
                      .value("id")
                      .toString();
  }

  void endpointsByRole_data() {
    // The paths contain {s}, {c}, {m} and {o}, replaced by the test with the ids of the server,
    // channel, message and owner. A member lacking a permission gets 403, while an outsider gets
    // 404 and so does not learn that the server exists. Several bodies are empty on purpose or by
    // convenience: these rows count on the permission being checked before the body.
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
    // From here on the member is allowed, so these rows show that the 404 for outsiders is not
    // simply a refusal of everyone.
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
    // Taken before both calls, so the comparison below covers the outsider's attempt as well as
    // the member's.
    const QByteArray before = snapshot();
    const Reply outsider = m_api->request(method, path, body, m_outsider.accessToken);
    QCOMPARE(outsider.status, outsiderStatus);
    const Reply member = m_api->request(method, path, body, m_member.accessToken);
    QCOMPARE(member.status, memberStatus);
    if (memberStatus == 403) {
      // A refusal has to carry an error code, not just a status.
      QVERIFY(!member.code().isEmpty());
      QCOMPARE(snapshot(), before); // a refused call changes nothing
    }
    // Without an access token the answer is 401 in every row, also where members are allowed.
    QCOMPARE(m_api->request(method, path, body, QString()).status, 401);
  }

  void overwritesHideAndReopenChannels() {
    const QString perms = "/api/servers/" + m_serverId + "/channels/" + m_channelId + "/permissions";
    // Denies everyone the sight of the channel. The member then gets 404 rather than 403, the same
    // answer as for a channel that does not exist.
    const QJsonArray hide{QJsonObject{{"targetType", "Everyone"},
                                      {"allowPermissions", QJsonArray{}},
                                      {"denyPermissions", QJsonArray{"ViewChannel"}}}};
    QCOMPARE(m_api->request("PUT", perms, QJsonObject{{"overrides", hide}}, m_owner.accessToken).status, 204);
    QCOMPARE(m_api->get("/api/channels/" + m_channelId + "/messages", m_member.accessToken).status, 404);
    // The exact count holds only while the server has just its two initial channels; hierarchy()
    // adds a visible one later.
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
    // A PUT replaces the whole list, so the denial for everyone is sent again along with the new
    // row. The role's allow has to win over that denial: the channel becomes readable although
    // both rows are stored.
    const QJsonArray reopen{hide.at(0), QJsonObject{{"targetType", "Role"},
                                                    {"targetRoleId", roleId},
                                                    {"allowPermissions", QJsonArray{"ViewChannel"}},
                                                    {"denyPermissions", QJsonArray{}}}};
    QCOMPARE(m_api->request("PUT", perms, QJsonObject{{"overrides", reopen}}, m_owner.accessToken).status,
             204);
    QCOMPARE(m_api->get("/api/channels/" + m_channelId + "/messages", m_member.accessToken).status, 200);
    QCOMPARE(m_api->get(perms, m_owner.accessToken).array().size(), 2);
    // Overrides and role assignment are taken back for the tests that follow. The role itself
    // stays on the server.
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
    // ManageRoles is the only permission given to this role, and the member holds it through this
    // role alone. What is refused below is therefore due to rank or to permissions not held.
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

    // Only roles strictly below the member's highest one can be edited: "low" is accepted, "high"
    // and the member's own "manager" are refused.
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
    // The list keeps "manager" and adds "high", so the refusal is for raising oneself above one's
    // own rank. The same request with "low" instead goes through.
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
    // The owner cannot leave the server. The error code is compared instead of the status, so that
    // a refusal for another reason does not pass.
    QCOMPARE(m_api->request("DELETE", "/api/servers/" + m_serverId + "/membership", {}, m_owner.accessToken)
                 .code(),
             QString("moderation.owner_cannot_leave"));
  }

  // Overrides follow the rule roles follow. The member holds a role with EditChannels between a higher and
  // a lower role; the owner sets the channel's overrides first ("before"), the member then sends "sent".
  // Rows are "Target:allow1+allow2/deny1", Target one of Everyone, high, manager, low, owner, member.
  void overridesFollowTheRoleRule_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("hidden"); // the channel is hidden from the member
    QTest::addColumn<int>("status");
    // Both permissions in the first two rows are among those hierarchy() gives to the member's
    // role, and both targets rank below it. The rows after them break one condition at a time.
    QTest::newRow("grant a held permission to a lower role") << ""
                                                             << "low:EditChannels/" << false << 204;
    QTest::newRow("deny a held permission to everyone") << ""
                                                        << "Everyone:/SendMessages" << false << 204;
    QTest::newRow("grant one not held") << ""
                                        << "low:Administrator/" << false << 403;
    QTest::newRow("deny one not held") << ""
                                       << "low:/BanMembers" << false << 403;
    QTest::newRow("own top role") << ""
                                  << "manager:EditChannels/" << false << 403;
    QTest::newRow("a higher role") << ""
                                   << "high:/SendMessages" << false << 403;
    // A row aimed at a single person also follows rank: the owner stands above the member, whereas
    // the member may write a row for itself.
    QTest::newRow("the owner as a member") << ""
                                           << "owner:/SendMessages" << false << 403;
    QTest::newRow("oneself") << ""
                             << "member:EditChannels/" << false << 204;
    // The list sent replaces the stored one, so rows the member could not have written have to be
    // sent along. An unchanged row is accepted even though it grants Administrator, which the
    // member does not hold.
    QTest::newRow("a row above sent back unchanged")
        << "high:Administrator/"
        << "high:Administrator/,low:/SendMessages" << false << 204;
    // Leaving a row out deletes it, so this counts as touching the higher role although "high" is
    // not mentioned in the request.
    QTest::newRow("a row above removed") << "high:Administrator/"
                                         << "low:/SendMessages" << false << 403;
    QTest::newRow("a row above changed") << "high:Administrator/"
                                         << "high:Administrator+EditChannels/" << false << 403;
    // The permission would be enough for "low", but the member cannot see the channel, so the
    // answer is 404.
    QTest::newRow("a channel out of sight") << ""
                                            << "low:EditChannels/" << true << 404;
  }
  void overridesFollowTheRoleRule() {
    QFETCH(QString, before);
    QFETCH(QString, sent);
    QFETCH(bool, hidden);
    QFETCH(int, status);
    // Called first because the role ids used by rows() come from it, and because it gives the
    // member its rank.
    const Hierarchy h = hierarchy();
    // Turns the short notation into the JSON the endpoint takes. "low:EditChannels/" splits into
    // the target "low" and the sets "EditChannels" and "", giving one allowed and no denied
    // permission. The slash is required even if one side is empty, as both parts are read by
    // index. An empty text gives an empty list.
    const auto rows = [&](const QString& written) {
      QJsonArray out;
      for (const QString& row : written.split(',', Qt::SkipEmptyParts)) {
        const QString target = row.section(':', 0, 0);
        const QStringList sets = row.section(':', 1).split('/');
        QJsonObject o{
            {"allowPermissions", QJsonArray::fromStringList(sets[0].split('+', Qt::SkipEmptyParts))},
            {"denyPermissions", QJsonArray::fromStringList(sets[1].split('+', Qt::SkipEmptyParts))}};
        if (target == "Everyone") {
          o["targetType"] = "Everyone";
        } else if (target == "owner" || target == "member") {
          o["targetType"] = "Member";
          o["targetUserId"] = target == "owner" ? m_owner.userId : m_member.userId;
        } else {
          o["targetType"] = "Role";
          o["targetRoleId"] = h.roles.value(target);
        }
        out.append(o);
      }
      return out;
    };
    const QString channel = hidden ? h.hiddenChannelId : m_channelId;
    const QString perms = "/api/servers/" + m_serverId + "/channels/" + channel + "/permissions";
    QJsonArray initial = rows(before);
    // Storing the "before" rows replaces the denial that hides the channel, so it is added again
    // here. It goes last because the reset at the end finds it with last().
    if (hidden)
      initial.append(QJsonObject{{"targetType", "Everyone"},
                                 {"allowPermissions", QJsonArray{}},
                                 {"denyPermissions", QJsonArray{"ViewChannel"}}});
    QCOMPARE(m_api->request("PUT", perms, QJsonObject{{"overrides", initial}}, m_owner.accessToken).status,
             204);
    // Read back from the service instead of being built here, so the later comparison is between
    // two answers of the same form.
    const QByteArray stored = m_api->get(perms, m_owner.accessToken).body;

    const Reply reply =
        m_api->request("PUT", perms, QJsonObject{{"overrides", rows(sent)}}, m_member.accessToken);
    QCOMPARE(reply.status, status);
    if (status != 204)
      QCOMPARE(m_api->get(perms, m_owner.accessToken).body, stored); // a refused call changes nothing
    // The member may read the overrides of a channel it can see, and not even learn of the others.
    QCOMPARE(m_api->get(perms, m_member.accessToken).status, hidden ? 404 : 200);
    // The hidden channel gets its denial back instead of an empty list; otherwise the category
    // "Vault" would become visible to the member and the next test would fail.
    const QJsonArray reset = hidden ? QJsonArray{initial.last()} : QJsonArray{};
    QCOMPARE(m_api->request("PUT", perms, QJsonObject{{"overrides", reset}}, m_owner.accessToken).status,
             204);
  }

  // A category whose every channel is out of sight is not listed, nor are its overrides readable.
  void hiddenCategoriesAreNotNamed() {
    const Hierarchy h = hierarchy();
    const QString categories = "/api/servers/" + m_serverId + "/channels/categories";
    const auto names = [&](const Account& who) {
      QStringList out;
      for (const QJsonValue& c : m_api->get(categories, who.accessToken).array())
        out << c.toObject().value("name").toString();
      return out;
    };
    // That the owner sees "Vault" shows the category exists, so its absence from the member's list
    // is due to hiding. "Open" shows that the member's list is not just empty.
    QVERIFY(names(m_owner).contains("Vault"));
    QVERIFY(!names(m_member).contains("Vault"));
    QVERIFY(names(m_member).contains("Open"));
    const QString perms = "/api/servers/" + m_serverId + "/categories/" + h.hiddenCategoryId + "/permissions";
    // Reading and writing give the same 404, so neither request reveals that the id belongs to a
    // category.
    QCOMPARE(m_api->get(perms, m_member.accessToken).status, 404);
    QCOMPARE(
        m_api->request("PUT", perms, QJsonObject{{"overrides", QJsonArray{}}}, m_member.accessToken).status,
        404);
    QCOMPARE(m_api->get(perms, m_owner.accessToken).status, 200);
  }

private:
  struct Hierarchy {
    // Ids by the short names used in the test rows. The roles on the service do not bear these
    // names.
    QHash<QString, QString> roles; // high, manager, low
    QString hiddenChannelId, hiddenCategoryId;
  };

  // Made once: three ranked roles with the member on the middle one (EditChannels), a category "Vault"
  // whose one channel everyone is denied, and a category "Open" with a visible channel.
  Hierarchy hierarchy() {
    // The first call does the work and later ones return the stored ids. A non-empty role table
    // marks it as done, which is why the result is stored only at the end.
    if (!m_hierarchy.roles.isEmpty())
      return m_hierarchy;
    const QString s = "/api/servers/" + m_serverId;
    Hierarchy h;
    for (const char* name : {"high", "manager", "low"})
      h.roles[name] =
          m_api->post(s + "/roles", QJsonObject{}, m_owner.accessToken).object().value("id").toString();
    // As in the hierarchy test, roles from earlier tests are appended below these three, among
    // them that test's own "high", "manager" and "low", which are different roles.
    QJsonArray order{h.roles["high"], h.roles["manager"], h.roles["low"]};
    for (const QJsonValue& r : m_api->get(s + "/roles", m_owner.accessToken).array())
      if (!r.toObject().value("isSystemDefault").toBool() && !order.contains(r.toObject().value("id")))
        order.append(r.toObject().value("id"));
    m_api->request("PUT", s + "/roles/order", QJsonObject{{"roleIds", order}}, m_owner.accessToken);
    // SendMessages is included so that the rows denying it deal with a permission the member
    // holds; Administrator and BanMembers are missing for the opposite reason.
    m_api->request("PATCH", s + "/roles/" + h.roles["manager"],
                   QJsonObject{{"permissions", QJsonArray{"EditChannels", "ViewChannel", "SendMessages"}}},
                   m_owner.accessToken);
    // Replaces the member's whole set of roles, so ManageRoles from the hierarchy test is gone and
    // the middle role alone decides the rank.
    m_api->request("PUT", s + "/members/" + m_member.userId + "/roles",
                   QJsonObject{{"roleIds", QJsonArray{h.roles["manager"]}}}, m_owner.accessToken);
    const auto category = [&](const char* name) {
      return m_api->post(s + "/channels/categories", QJsonObject{{"name", name}}, m_owner.accessToken)
          .object()
          .value("id")
          .toString();
    };
    h.hiddenCategoryId = category("Vault");
    const QString open = category("Open");
    h.hiddenChannelId =
        m_api
            ->post(s + "/channels", QJsonObject{{"name", "vault"}, {"categoryId", h.hiddenCategoryId}},
                   m_owner.accessToken)
            .object()
            .value("id")
            .toString();
    // "Open" needs a channel the member can see, or it could not serve as the counterpart to
    // "Vault".
    m_api->post(s + "/channels", QJsonObject{{"name", "lobby"}, {"categoryId", open}}, m_owner.accessToken);
    // Only the channel is denied, not the category: "Vault" has to disappear because nothing in it
    // is visible.
    const QJsonArray hide{QJsonObject{{"targetType", "Everyone"},
                                      {"allowPermissions", QJsonArray{}},
                                      {"denyPermissions", QJsonArray{"ViewChannel"}}}};
    m_api->request("PUT", s + "/channels/" + h.hiddenChannelId + "/permissions",
                   QJsonObject{{"overrides", hide}}, m_owner.accessToken);
    m_hierarchy = h;
    return h;
  }

  // The raw answers of six listings, read as the owner so that nothing is hidden, joined into one
  // value to compare. An endpoint whose effect appears in none of them needs its own listing added
  // here, or the check for refused calls would miss the change.
  QByteArray snapshot() {
    return m_api->get("/api/servers/" + m_serverId, m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/channels", m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/roles", m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/members", m_owner.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/invites", m_owner.accessToken).body +
           m_api->get("/api/channels/" + m_channelId + "/messages", m_owner.accessToken).body;
  }

  // Declared before the client so that it is destroyed after it.
  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner, m_member, m_outsider;
  QString m_serverId, m_channelId, m_messageId;
  // Empty until hierarchy() is first called.
  Hierarchy m_hierarchy;
};

QTEST_GUILESS_MAIN(ServiceAccessTest)
#include "tst_service_access.moc"
