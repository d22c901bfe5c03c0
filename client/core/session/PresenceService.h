#pragma once

#include <QObject>
#include <QQmlEngine>

namespace murmela {

class AuthStore;
class Localization;
class PresencePreferenceStore;
class Session;
class ToastStore;
class UserApi;
struct SessionHooks;

// The user's own presence: the chosen preference, what is published to the service and what the
// server member lists show.
class PresenceService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // A presence change is being saved to the service.
  Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
public:
  struct Parts {
    AuthStore* auth = nullptr;
    PresencePreferenceStore* preference = nullptr;
    Session* session = nullptr;
    UserApi* users = nullptr;
    SessionHooks* hooks = nullptr;
    ToastStore* toasts = nullptr;
    Localization* localization = nullptr;
  };

  explicit PresenceService(Parts parts, QObject* parent = nullptr);
  static PresenceService* create(QQmlEngine* qml, QJSEngine* js);

  // From the user dock and the tray: keeps the choice and, when signed in, publishes it (offline while
  // the hub is down). A failure is a toast; the local state keeps the new value.
  Q_INVOKABLE void setPresence(const QString& presence);
  // After every hub start and reconnect: publishes the stored preference, failures ignored.
  void syncOwnPresence();
  void setOwnMemberStatus(const QString& status);

  // The status the user sees of themselves.
  Q_INVOKABLE QString ownDisplayedStatus() const;
  bool isSaving() const { return m_saving > 0; }

Q_SIGNALS:
  void savingChanged();

private:
  Parts m_parts;
  int m_saving = 0;
};

} // namespace murmela
