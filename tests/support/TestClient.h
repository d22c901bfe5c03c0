#pragma once

#include "Await.h"
#include "TestNetwork.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "core/state/HubStatusStore.h"

#include <QFuture>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace murmela::testing {

inline const QString demoPassword = QStringLiteral("murmela-demo");

// Runs the event loop until the future is finished (or the time is up).
hub::HubResult awaitHub(QFuture<hub::HubResult> future, int timeoutMs = 15000);

// Signs in through the client's own API and stores the sign-in, as the sign-in screen does.
bool signIn(ClientContext* context, const QString& identifier, const QString& password = demoPassword);

// One client layer of its own against a service: local storage in a temporary folder, tokens in memory,
// every request through a network the test can watch, English texts.
class TestClient {
public:
  // sessionStorage: the window's, to outlive this client as a reload would; null: its own. host: the
  // desktop host's bridge, or none (a plain page).
  explicit TestClient(const QUrl& service, SessionStorage* sessionStorage = nullptr,
                      HostBridge* host = nullptr);
  virtual ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  ClientContext* context() const { return m_context.get(); }
  TestNetwork& network() { return m_network; }
  const TestNetwork& network() const { return m_network; }
  MemoryCredentialStore& credentials() { return m_credentials; }
  RealtimeHub* hub() const;
  HubStatusStore* status() const;
  QStringList statuses; // every hub status it went through

  bool signIn(const QString& identifier, const QString& password = demoPassword) {
    return testing::signIn(context(), identifier, password);
  }
  bool connectHub();
  // Loads the server list and this server's structure, makes it the active one and joins its group, as
  // opening it in the dock does.
  bool openServer(const QString& serverId);

  QString userId() const;
  QString accessToken() const;

private:
  QTemporaryDir m_dir;
  MemoryCredentialStore m_credentials;
  TestNetwork m_network;
  std::unique_ptr<ClientContext> m_context;
};

} // namespace murmela::testing
