#pragma once

#include <QObject>
#include <QPointer>

class QQmlEngine;

namespace murmela {

class HostBridge;
class ToastStore;

// Owns everything of one client-layer lifetime. A reload of the client layer destroys it and builds a
// new one, so nothing of the client outlives it in a global.
class ClientContext : public QObject {
  Q_OBJECT
public:
  explicit ClientContext(HostBridge* bridge, QObject* parent = nullptr);
  ~ClientContext() override;

  // The context a QML engine was set up with; singletons of the QML module are looked up through it.
  static ClientContext* of(const QQmlEngine* engine);
  void attachTo(QQmlEngine* engine);

  HostBridge* hostBridge() const { return m_bridge; }
  bool isDesktopHost() const { return m_bridge != nullptr; }

  ToastStore* toasts() const { return m_toasts; }

private:
  HostBridge* m_bridge = nullptr;
  ToastStore* m_toasts = nullptr;
};

} // namespace murmela
