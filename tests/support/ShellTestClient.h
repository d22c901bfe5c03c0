#pragma once

#include "TestClient.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace murmela::testing {

// A client layer of its own that, once shown, renders the root of the QML module offscreen in a window.
class ShellTestClient : public TestClient {
public:
  using TestClient::TestClient;
  ~ShellTestClient() override;

  // Renders Main in an offscreen window; null with the component's errors printed when it fails.
  QQuickItem* show();
  QQuickWindow& window() { return m_window; }
  QQuickItem* find(const QString& objectName) const;

private:
  QQuickWindow m_window;
  std::unique_ptr<QQmlEngine> m_engine;
  QQuickItem* m_root = nullptr;
};

} // namespace murmela::testing
