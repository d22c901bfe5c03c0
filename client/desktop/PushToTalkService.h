#pragma once

#include "GlobalShortcuts.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <memory>

namespace murmela {

class ClientContext;

// Keeps the push-to-talk shortcut registered with the host while signed in, in step with the settings,
// and hands the key's presses and releases to the microphone. The registration state goes to
// SettingsStore (the error as a dictionary key, so it follows the language).
class PushToTalkService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using Microphone = std::function<void(bool pressed)>;

  // No default constructor: QML would build its own instance instead of calling create().
  explicit PushToTalkService(ClientContext* context);
  ~PushToTalkService() override;
  static PushToTalkService* of(ClientContext* context);
  static PushToTalkService* create(QQmlEngine* qml, QJSEngine* js);

  // Where presses and releases go (the voice session's push-to-talk input).
  void setMicrophone(Microphone microphone) { m_microphone = std::move(microphone); }

  // startPushToTalkService and its stop operation.
  void start();
  void stop();
  bool isStarted() const { return m_started; }

  // Single-flight: a call while a run is going marks it to run again, so a burst of changes ends with
  // one registration of the last shortcut.
  void syncPushToTalkRegistration();
  Q_INVOKABLE void resetPushToTalkShortcut();
  bool isSyncing() const { return m_syncing; }
  QString registeredShortcut() const { return m_registered; }

  static constexpr const char* kDefaultShortcut = "Alt+Shift+V";

Q_SIGNALS:
  // A registration run has ended (after its last repeat).
  void synced();

private:
  void runPass();
  void endPass();
  void registerWanted(const QString& wanted, quint64 generation);
  QFuture<HostResult> unregisterPushToTalk();
  void setState(const QString& status, const QString& errorKey = {});
  void setMicrophoneActive(bool pressed);

  ClientContext* m_context;
  std::unique_ptr<GlobalShortcuts> m_shortcuts;
  Microphone m_microphone;
  QString m_registered;
  bool m_started = false;
  bool m_syncing = false;
  bool m_again = false;
  // Bumped by stop, so the answers of an earlier run change nothing.
  quint64 m_generation = 0;
  QList<QMetaObject::Connection> m_watch;
};

} // namespace murmela
