/*
 * Brings the shortcut held by the host in line with the settings through asynchronous passes.
 * start watches the settings and runs the first pass; a pass gives the key up, keeps it, or
 * replaces it by unregistering, registering and then asking whether the host holds it.
 * m_registered is set only after that last answer, and m_syncing stays true until endPass finds no
 * repeat to run. Answers carry the generation of their pass, which stop outdates.
 */
#include "PushToTalkService.h"

#include "core/ClientContext.h"
#include "core/QmlSingleton.h"
#include "core/settings/SettingsStore.h"

#include <QDebug>

namespace murmela {

namespace {
const QString kPushToTalk = QStringLiteral("push-to-talk");
}

// Without a host m_shortcuts stays null, and start then only reports "unsupported".
PushToTalkService::PushToTalkService(ClientContext* context) : QObject(context), m_context(context) {
  if (HostBridge* bridge = context->hostBridge())
    m_shortcuts = std::make_unique<GlobalShortcuts>(bridge);
}

PushToTalkService::~PushToTalkService() {
  // A reload of the client layer must not leave the key grabbed for a layer that is gone; the bridge
  // outlives the layer. The stores may already be gone here, so only the host is told.
  if (m_shortcuts && !m_registered.isEmpty())
    m_shortcuts->unregisterGlobalShortcut({m_registered});
}

PushToTalkService* PushToTalkService::of(ClientContext* context) {
  return context->partOr<PushToTalkService>([context] { return new PushToTalkService(context); });
}

PushToTalkService* PushToTalkService::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(of(ClientContext::of(qml)));
}

void PushToTalkService::start() {
  if (m_started)
    return;
  m_started = true;
  if (!m_shortcuts) {
    setState(QStringLiteral("unsupported"), QStringLiteral("pushToTalk.desktopOnly"));
    return;
  }
  SettingsStore* settings = m_context->settings();
  m_watch << connect(settings, &SettingsStore::voiceActivationModeChanged, this,
                     &PushToTalkService::syncPushToTalkRegistration);
  m_watch << connect(settings, &SettingsStore::pushToTalkShortcutChanged, this,
                     &PushToTalkService::syncPushToTalkRegistration);
  syncPushToTalkRegistration();
}

void PushToTalkService::stop() {
  if (!m_started)
    return;
  m_started = false;
  for (const QMetaObject::Connection& connection : std::as_const(m_watch))
    disconnect(connection);
  m_watch.clear();
  ++m_generation;
  m_again = false;
  // The callbacks of a running pass now return early and never reach endPass, so its synced signal
  // is sent from here at the end.
  const bool wasSyncing = m_syncing;
  m_syncing = false;
  if (m_shortcuts) {
    // If the key is held down right now, its release will no longer be passed on once m_registered
    // is empty, so the microphone is switched off directly.
    setMicrophoneActive(false);
    unregisterPushToTalk();
  }
  setState(QStringLiteral("idle"));
  if (wasSyncing)
    Q_EMIT synced();
}

void PushToTalkService::resetPushToTalkShortcut() {
  m_context->settings()->setPushToTalkShortcut(QString::fromLatin1(kDefaultShortcut));
  // The direct call makes a reset retry the registration even when the setting already held the
  // default.
  syncPushToTalkRegistration();
}

void PushToTalkService::syncPushToTalkRegistration() {
  if (!m_started || !m_shortcuts)
    return;
  if (m_syncing) {
    m_again = true;
    return;
  }
  m_syncing = true;
  runPass();
}

void PushToTalkService::runPass() {
  m_again = false;
  const SettingsStore* settings = m_context->settings();
  const QString wanted = settings->pushToTalkShortcut().trimmed();
  if (settings->voiceActivationMode() != kPushToTalk) {
    unregisterPushToTalk();
    setMicrophoneActive(false);
    setState(QStringLiteral("idle"));
    endPass();
    return;
  }
  if (wanted.isEmpty()) {
    unregisterPushToTalk();
    setMicrophoneActive(false);
    setState(QStringLiteral("error"), QStringLiteral("pushToTalk.shortcutRequired"));
    endPass();
    return;
  }
  // The key is already held, so the host is not asked again and a press in progress keeps the
  // microphone on.
  if (wanted == m_registered) {
    setState(QStringLiteral("registered"));
    endPass();
    return;
  }
  const quint64 generation = m_generation;
  // The host handles calls in order, so the old shortcut is gone before the new one is asked for.
  unregisterPushToTalk().then(this, [this, wanted, generation](const HostResult&) {
    if (generation == m_generation)
      registerWanted(wanted, generation);
  });
}

void PushToTalkService::registerWanted(const QString& wanted, quint64 generation) {
  const auto fail = [this, wanted](const QString& why) {
    qWarning().noquote() << "[voice] push-to-talk shortcut" << wanted << "not registered:" << why;
    m_registered.clear();
    setMicrophoneActive(false);
    setState(QStringLiteral("error"), QStringLiteral("pushToTalk.registerFailed"));
    endPass();
  };
  m_shortcuts
      ->registerGlobalShortcut({wanted},
                               [this](const GlobalShortcutEvent& event) {
                                 // Presses that come before the host has confirmed the key, or
                                 // after it was given up, do not match and are dropped.
                                 if (event.shortcut != m_registered)
                                   return;
                                 qInfo().noquote() << "[voice] push-to-talk" << event.shortcut
                                                   << (event.pressed ? "pressed" : "released");
                                 setMicrophoneActive(event.pressed);
                               })
      .then(this, [this, wanted, generation, fail](const HostResult& result) {
        // The comparison with m_registered below spares a key that a later run, after a new start,
        // already holds.
        if (generation != m_generation) {
          // Stopped meanwhile: a key the host took for us late is given back, not left grabbed.
          if (result.ok && wanted != m_registered)
            m_shortcuts->unregisterGlobalShortcut({wanted});
          return;
        }
        if (!result.ok) {
          fail(result.error);
          return;
        }
        // An accepted registration counts only once the host confirms that it holds the key; a
        // failed query also gives false and ends in the error state.
        m_shortcuts->isGlobalShortcutRegistered(wanted).then(
            this, [this, wanted, generation, fail](bool registered) {
              if (generation != m_generation)
                return;
              if (!registered) {
                fail(QStringLiteral("the host does not hold it"));
                return;
              }
              m_registered = wanted;
              qInfo().noquote() << "[voice] push-to-talk shortcut registered:" << wanted;
              setState(QStringLiteral("registered"));
              endPass();
            });
      });
}

void PushToTalkService::endPass() {
  // While A is being registered the user picks B and then C: both changes only set m_again, and
  // the one repeat reads C from the settings.
  if (m_again && m_started) {
    runPass();
    return;
  }
  m_syncing = false;
  Q_EMIT synced();
}

QFuture<HostResult> PushToTalkService::unregisterPushToTalk() {
  // With nothing held, a ready success lets runPass continue the same way as after a real call.
  if (m_registered.isEmpty())
    return readyHostResult(HostResult::success());
  // Emptied before the host answers, so key events stop counting at once and a second call finds
  // nothing left to unregister.
  const QString old = std::exchange(m_registered, QString());
  return m_shortcuts->unregisterGlobalShortcut({old});
}

void PushToTalkService::setState(const QString& status, const QString& errorKey) {
  // Without an error key an invalid QVariant is passed, so an earlier error does not stay beside
  // the new status.
  m_context->settings()->setPushToTalkRegistrationState(status,
                                                        errorKey.isEmpty() ? QVariant() : QVariant(errorKey));
}

void PushToTalkService::setMicrophoneActive(bool pressed) {
  if (m_microphone)
    m_microphone(pressed);
}

} // namespace murmela
