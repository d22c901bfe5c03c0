#pragma once

#include "core/api/AuthRecords.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

namespace murmela {

class CredentialStore;
class LocalStorage;

// Who is signed in. The tokens live in the credential store and the user record in local storage under
// "user"; the store is the one place that writes them.
class AuthStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariant user READ userValue NOTIFY userChanged)
  Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
  // False until the stored sign-in has been read at start.
  Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
public:
  static inline const QString userKey = QStringLiteral("user");

  AuthStore(CredentialStore* credentials, LocalStorage* storage, QObject* parent = nullptr);
  static AuthStore* create(QQmlEngine* qml, QJSEngine* js);

  const std::optional<User>& user() const { return m_user; }
  QVariant userValue() const;
  bool isAuthenticated() const { return m_authenticated; }
  bool isReady() const { return m_ready; }

  void setAuth(const User& user, const QString& accessToken, const QString& refreshToken);
  // Merges the given fields into the user and rewrites "user"; nothing happens while signed out.
  void updateUser(const QJsonObject& partial);
  Q_INVOKABLE void updateUser(const QVariantMap& partial);
  // Signed in when both "user" and "accessToken" are stored; the refresh token is not looked at.
  void initFromStorage();
  // Sets the state to signed out; the stored values are the session's to remove.
  void clear();

  // Signs the user out with the full reset (voice, hub, stored sign-in, every state container).
  Q_INVOKABLE void logout();

  // The id of the stored "user" record, or null when it is absent or unreadable.
  std::optional<QString> currentUserId() const;

Q_SIGNALS:
  void userChanged();
  void isAuthenticatedChanged();
  void readyChanged();
  void logoutRequested();

private:
  void apply(std::optional<User> user, bool authenticated);
  std::optional<User> storedUser() const;

  CredentialStore* m_credentials;
  LocalStorage* m_storage;
  std::optional<User> m_user;
  bool m_authenticated = false;
  bool m_ready = false;
};

} // namespace murmela
