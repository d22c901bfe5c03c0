/*
 * Runs the service with the demo seed and finds the seeded ids through its REST API, so tests need
 * no fixed ids. start() has to succeed first, since it fills the ids the tests use. The helpers
 * that create or post log in anew for each call, while connect() hands out a whole client with its
 * hub running.
 */
#include "DemoService.h"

namespace murmela::testing {

DemoService::DemoService(const QStringList& extraArguments) :
    m_process(QStringList{QStringLiteral("--seed"), QStringLiteral("demo")} + extraArguments) {}

// The variable is set in the test's own environment and stays set after this call. The returned
// service is not started yet; that is left to the caller.
std::unique_ptr<DemoService> DemoService::withUnreachableMedia(const QString& name) {
  qputenv("MURMELA_MEDIA_API_SECRET", (name + QStringLiteral("-secret")).toUtf8());
  return std::make_unique<DemoService>(QStringList{QStringLiteral("--media-url"),
                                                   QStringLiteral("ws://127.0.0.1:9"),
                                                   QStringLiteral("--media-api-key"), name});
}

bool DemoService::start() {
  if (!m_process.start())
    return false;
  ServiceClient api(baseUrl());
  const QString ada = token(QStringLiteral("ada"));
  DemoIds ids;
  // Any server not named Murmela Lounge is taken as gameNight, the last one winning, which relies
  // on ada having just two.
  for (const QJsonValue& s : api.get("/api/servers", ada).array()) {
    const QJsonObject server = s.toObject();
    (server["name"].toString() == "Murmela Lounge" ? ids.lounge : ids.gameNight) = server["id"].toString();
  }
  // Needs the lounge's id from the loop above.
  for (const QJsonValue& c : api.get("/api/servers/" + ids.lounge + "/channels", ada).array()) {
    const QJsonObject channel = c.toObject();
    const QString name = channel["name"].toString();
    if (name == "general")
      ids.general = channel["id"].toString();
    else if (name == "random")
      ids.random = channel["id"].toString();
    else if (name == "staff-only")
      ids.staffOnly = channel["id"].toString();
  }
  for (const QJsonValue& c : api.get("/api/conversations", ada).array()) {
    const QJsonObject conversation = c.toObject();
    if (conversation["name"].toString() == "Weekend Plans")
      ids.weekendPlans = conversation["id"].toString();
    else if (conversation["type"].toString() == "direct")
      ids.adaBrunoDirect = conversation["id"].toString();
    // Only users who share a conversation with ada get an entry; a user met twice is simply
    // written again.
    for (const QJsonValue& m : conversation["members"].toArray())
      ids.userIds.insert(m.toObject()["username"].toString(), m.toObject()["userId"].toString());
  }
  m_ids = ids;
  // Only these two ids decide the result; a test that needs another one has to check it.
  return !m_ids.lounge.isEmpty() && !m_ids.general.isEmpty();
}

// An answer without an accessToken gives an empty string, so a failed login shows up only in the
// call that uses the token.
QString DemoService::token(const QString& user) const {
  ServiceClient api(baseUrl());
  return api.post("/api/auth/login", QJsonObject{{"identifier", user}, {"password", demoPassword}})
      .object()
      .value("accessToken")
      .toString();
}

QString DemoService::createTextChannel(const QString& serverId, const QString& name, const QString& owner) {
  ServiceClient api(baseUrl());
  return api
      .post("/api/servers/" + serverId + "/channels", QJsonObject{{"name", name}, {"type", "text"}},
            token(owner))
      .object()
      .value("id")
      .toString();
}

QString DemoService::post(const QString& channelId, const QString& user, const QString& content) {
  ServiceClient api(baseUrl());
  return api.post("/api/channels/" + channelId + "/messages", QJsonObject{{"content", content}}, token(user))
      .object()
      .value("id")
      .toString();
}

std::unique_ptr<TestClient> DemoService::connect(const QString& user) const {
  auto client = std::make_unique<TestClient>(baseUrl());
  // The hub is tried only after a successful sign-in; if either fails, the caller gets null and
  // must check for it.
  if (!client->signIn(user) || !client->connectHub())
    return nullptr;
  return client;
}

} // namespace murmela::testing
