/*
 * Runs a real ClientContext against a service, with its storage file in a temporary folder, its
 * credentials in memory and its requests going through a recording network. A RealtimeClient is
 * built with the service URL and then signed in, which logs in over the API and persists the
 * session; userId and accessToken read what that left behind. awaitHub turns the hub's futures
 * into plain results, and DemoIds asks the service for the seed's ids, so that tests can refer to
 * them by name.
 */
#pragma once

// One client layer against the local service, signed in as a seeded user, for tests and benchmarks of
// the realtime path.
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/tests/support/Await.h"
#include "core/api/tests/support/RecordingNetwork.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "core/state/HubStatusStore.h"

#include "ServiceClient.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace murmela::testing {

inline const QString demoPassword = QStringLiteral("murmela-demo");

// Runs the event loop until the future is finished (or the time is up).
inline hub::HubResult awaitHub(QFuture<hub::HubResult> future, int timeoutMs = 15000) {
  // Waiting has to keep the event loop turning, because hub answers arrive through it. On timeout
  // a failure is returned, as result() on an unfinished future would block.
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < timeoutMs)
    QTest::qWait(5);
  return future.isFinished() ? future.result() : hub::HubResult::failure(QStringLiteral("test: no answer"));
}

// The context holds pointers to credentials and network, so both are declared before it and
// outlive it.
struct RealtimeClient {
  QTemporaryDir dir;
  MemoryCredentialStore credentials;
  RecordingNetwork network;
  std::unique_ptr<ClientContext> context;
  QStringList statuses; // every hub status it went through

  explicit RealtimeClient(const QUrl& service) {
    ClientContext::Options options;
    options.storagePath = dir.filePath(QStringLiteral("local-storage.json"));
    options.credentials = &credentials;
    options.serviceBaseUrl = service;
    options.network = &network;
    context = std::make_unique<ClientContext>(options, nullptr);
    // Connected in the constructor, so changes from the first sign-in on are recorded in order.
    QObject::connect(status(), &HubStatusStore::statusChanged, status(),
                     [this] { statuses << status()->status(); });
  }
  // statuses is declared after context and would be destroyed before it. Resetting the context
  // here keeps the list alive for a status change during teardown.
  ~RealtimeClient() { context.reset(); }

  // Signs in through the client's own API, as the sign-in screen does.
  bool signIn(const QString& identifier, const QString& password = demoPassword) {
    // Fails both when the call does not succeed and when it succeeds without a session to persist.
    auto result = context->authApi()->login(identifier, password);
    if (!await(result) || !result.value())
      return false;
    context->session()->persistSession(*result.value());
    return true;
  }
  QString userId() const { return context->authStore()->currentUserId().value_or(QString()); }

  RealtimeHub* hub() const { return context->realtime(); }
  HubStatusStore* status() const { return context->hubStatus(); }
  QString accessToken() const {
    return credentials.read(CredentialStore::accessTokenKey).value_or(QString());
  }
};

// Ids of the demo seed, read through the REST API as ada.
struct DemoIds {
  // An id whose name is not found on the service stays empty.
  QString lounge, general, random, staffOnly, gameNight, weekendPlans, adaBrunoDirect;
  QHash<QString, QString> userIds; // username → id

  static DemoIds read(const QUrl& service) {
    ServiceClient api(service);
    const QString token =
        api.post("/api/auth/login", QJsonObject{{"identifier", "ada"}, {"password", demoPassword}})
            .object()
            .value("accessToken")
            .toString();
    DemoIds ids;
    // The lounge must be found first, because its id is part of the channels path below. Any
    // server with another name lands in gameNight.
    for (const QJsonValue& s : api.get("/api/servers", token).array()) {
      const QJsonObject server = s.toObject();
      (server["name"].toString() == "Murmela Lounge" ? ids.lounge : ids.gameNight) = server["id"].toString();
    }
    for (const QJsonValue& c : api.get("/api/servers/" + ids.lounge + "/channels", token).array()) {
      const QJsonObject channel = c.toObject();
      const QString name = channel["name"].toString();
      if (name == "general")
        ids.general = channel["id"].toString();
      else if (name == "random")
        ids.random = channel["id"].toString();
      else if (name == "staff-only")
        ids.staffOnly = channel["id"].toString();
    }
    for (const QJsonValue& c : api.get("/api/conversations", token).array()) {
      const QJsonObject conversation = c.toObject();
      if (conversation["name"].toString() == "Weekend Plans")
        ids.weekendPlans = conversation["id"].toString();
      else if (conversation["type"].toString() == "direct")
        ids.adaBrunoDirect = conversation["id"].toString();
      // Users are collected from the members of ada's conversations, so someone who shares none
      // with her is missing from the map.
      for (const QJsonValue& m : conversation["members"].toArray())
        ids.userIds.insert(m.toObject()["username"].toString(), m.toObject()["userId"].toString());
    }
    return ids;
  }
};

} // namespace murmela::testing
