/*
 * Drives a client layer from a test, turning its asynchronous calls into blocking ones that report
 * success. The constructor wires the context to the test's own storage, credentials and network;
 * signIn(), connectHub() and openServer() then bring it to a server, each giving up at its first
 * failed step.
 */
#include "TestClient.h"

#include "Await.h"
#include "core/api/AuthApi.h"
#include "core/api/ServerApi.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/session/Session.h"
#include "core/settings/SettingsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"

#include <QElapsedTimer>
#include <QTest>

namespace murmela::testing {

// Waits in 5 ms slices that keep events running. Calling result() on an unfinished future would
// block the thread, so a timeout gives a failure result instead.
hub::HubResult awaitHub(QFuture<hub::HubResult> future, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < timeoutMs)
    QTest::qWait(5);
  return future.isFinished() ? future.result() : hub::HubResult::failure(QStringLiteral("test: no answer"));
}

bool signIn(ClientContext* context, const QString& identifier, const QString& password) {
  const ApiCall<SignInResult> call = context->authApi()->login(identifier, password);
  if (!await(call) || !call.value())
    return false;
  context->session()->persistSession(*call.value());
  return true;
}

TestClient::TestClient(const QUrl& service, SessionStorage* sessionStorage, HostBridge* host) {
  ClientContext::Options options;
  options.sessionStorage = sessionStorage;
  options.storagePath = m_dir.filePath(QStringLiteral("local-storage.json"));
  // The options point at members declared before m_context, which therefore outlive it.
  options.credentials = &m_credentials;
  options.serviceBaseUrl = service;
  options.network = &m_network;
  m_context = std::make_unique<ClientContext>(options, host);
  m_context->settings()->setLocalePreference(QStringLiteral("en"));
  // Listening starts here, so a status set while the context was being built is not in the list.
  QObject::connect(status(), &HubStatusStore::statusChanged, status(),
                   [this] { statuses << status()->status(); });
}

TestClient::~TestClient() {
  // The context goes first, while the credentials and network it was given still exist.
  m_context.reset();
}

RealtimeHub* TestClient::hub() const {
  return m_context->realtime();
}
HubStatusStore* TestClient::status() const {
  return m_context->hubStatus();
}

bool TestClient::connectHub() {
  return awaitHub(hub()->startSignalR()).ok;
}

bool TestClient::openServer(const QString& serverId) {
  auto list = m_context->serverApi()->getAll();
  if (!await(list) || !list.value())
    return false;
  m_context->servers()->setServers(*list.value());
  if (!await(m_context->serverStructure()->refreshServerStructure(serverId)))
    return false;
  // Made active only once list and structure have loaded; a failure before this leaves the active
  // server as it was.
  m_context->servers()->setActiveServer(serverId);
  return awaitHub(hub()->joinServer(serverId)).ok;
}

QString TestClient::userId() const {
  return m_context->authStore()->currentUserId().value_or(QString());
}

// Empty when no access token is stored.
QString TestClient::accessToken() const {
  return m_credentials.read(CredentialStore::accessTokenKey).value_or(QString());
}

} // namespace murmela::testing
