#pragma once

#include "core/ClientContext.h"
#include "core/session/CredentialStore.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

namespace murmela::testing {

// Sends the requests of a chosen path to a closed port while `failing` is set, so that one read of the
// workspace start fails for real (no answer) and the others reach the service.
class FailingNetwork : public QNetworkAccessManager {
  Q_OBJECT
public:
  using QNetworkAccessManager::QNetworkAccessManager;
  QString failingPath; // e.g. "/api/servers"
  bool failing = false;
  int finished = 0;

protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;
};

// A client layer of its own against the service: its context, and, once shown, the root of the QML
// module rendered offscreen in a window.
class ShellTestClient {
public:
  explicit ShellTestClient(const QUrl& service);
  ~ShellTestClient();

  ClientContext* context() const { return m_context.get(); }
  FailingNetwork& network() { return m_network; }
  // Signs in through the service and stores the sign-in, as the sign-in screen does; true on success.
  bool signIn(const QString& identifier, const QString& password = QStringLiteral("murmela-demo"));
  // Renders Main in an offscreen window; null with the component's errors printed when it fails.
  QQuickItem* show();
  QQuickWindow& window() { return m_window; }
  QQuickItem* find(const QString& objectName) const;

private:
  QTemporaryDir m_dir;
  MemoryCredentialStore m_credentials;
  FailingNetwork m_network;
  QQuickWindow m_window;
  std::unique_ptr<QQmlEngine> m_engine;
  std::unique_ptr<ClientContext> m_context;
  QQuickItem* m_root = nullptr;
};

} // namespace murmela::testing
