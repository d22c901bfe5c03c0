#pragma once

#include <QObject>
#include <QPointer>

class QQmlEngine;

namespace murmela {

class HostBridge;
class LocalStorage;
class Localization;
class SettingsStore;
class ToastStore;

// Owns everything of one client-layer lifetime. A reload of the client layer destroys it and builds a
// new one, so nothing of the client outlives it in a global.
class ClientContext : public QObject {
  Q_OBJECT
public:
  // The local store lives in LocalStorage::defaultFilePath().
  explicit ClientContext(HostBridge* bridge, QObject* parent = nullptr);
  // The same with the local store in a file of the caller's choice (tests).
  ClientContext(const QString& storagePath, HostBridge* bridge, QObject* parent = nullptr);
  ~ClientContext() override;

  // The context a QML engine was set up with; singletons of the QML module are looked up through it.
  static ClientContext* of(const QQmlEngine* engine);
  void attachTo(QQmlEngine* engine);

  HostBridge* hostBridge() const { return m_bridge; }
  bool isDesktopHost() const { return m_bridge != nullptr; }

  // Asks the owner of this client layer to destroy it and build a fresh one (the forced sign-out path).
  // Without an owner that listens, nothing happens.
  void requestReload() { Q_EMIT reloadRequested(); }

  ToastStore* toasts() const { return m_toasts; }
  LocalStorage* localStorage() const { return m_localStorage; }
  SettingsStore* settings() const { return m_settings; }
  Localization* localization() const { return m_localization; }

Q_SIGNALS:
  void reloadRequested();

private:
  HostBridge* m_bridge = nullptr;
  ToastStore* m_toasts = nullptr;
  LocalStorage* m_localStorage = nullptr;
  SettingsStore* m_settings = nullptr;
  Localization* m_localization = nullptr;
};

} // namespace murmela
