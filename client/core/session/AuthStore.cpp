/*
 * Keeps the signed-in user in memory and mirrors sign-in data to the two stores. State changes go
 * through apply(), which compares, assigns and then signals. At start initFromStorage() rebuilds
 * the state from the stored values, so the credential store must have finished loading by then, or
 * the token reads as absent.
 */
#include "AuthStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "CredentialStore.h"
#include "core/storage/LocalStorage.h"

#include <QJsonDocument>

namespace murmela {

AuthStore::AuthStore(CredentialStore* credentials, LocalStorage* storage, QObject* parent) :
    QObject(parent), m_credentials(credentials), m_storage(storage) {}

AuthStore* AuthStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->authStore());
}

QVariant AuthStore::userValue() const {
  if (!m_user)
    return QVariant::fromValue(nullptr);
  return m_user->toJson().toVariantMap();
}

void AuthStore::setAuth(const User& user, const QString& accessToken, const QString& refreshToken) {
  m_credentials->write(CredentialStore::accessTokenKey, accessToken);
  m_credentials->write(CredentialStore::refreshTokenKey, refreshToken);
  m_storage->setItem(userKey, QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
  // Comes after the writes, so a slot that calls currentUserId() already finds the new record.
  apply(user, true);
}

void AuthStore::updateUser(const QJsonObject& partial) {
  if (!m_user)
    return;
  const User next = m_user->merged(partial);
  m_storage->setItem(userKey, QString::fromUtf8(QJsonDocument(next.toJson()).toJson(QJsonDocument::Compact)));
  apply(next, m_authenticated);
}

void AuthStore::updateUser(const QVariantMap& partial) {
  updateUser(QJsonObject::fromVariantMap(partial));
}

void AuthStore::initFromStorage() {
  const std::optional<User> user = storedUser();
  if (user && m_credentials->read(CredentialStore::accessTokenKey))
    apply(user, true);
  else
    apply(std::nullopt, false);
  // A later call can change the user again, but readyChanged is emitted once, after the state is
  // set.
  if (!m_ready) {
    m_ready = true;
    Q_EMIT readyChanged();
  }
}

void AuthStore::clear() {
  apply(std::nullopt, false);
}

// Changes nothing itself; the reset is up to whoever handles the signal.
void AuthStore::logout() {
  Q_EMIT logoutRequested();
}

std::optional<QString> AuthStore::currentUserId() const {
  // Reads storage, not m_user, so it can still give an id after clear().
  const std::optional<User> user = storedUser();
  if (!user || user->id.isEmpty())
    return std::nullopt;
  return user->id;
}

std::optional<User> AuthStore::storedUser() const {
  const std::optional<QString> text = m_storage->item(userKey);
  if (!text)
    return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return std::nullopt;
  return User::fromJson(document.object());
}

void AuthStore::apply(std::optional<User> user, bool authenticated) {
  // Both fields are set before either signal, so slots never see a new user with the old flag. The
  // local name hides the signal, hence this-> below.
  const bool userChanged = user != m_user;
  const bool authChanged = authenticated != m_authenticated;
  m_user = std::move(user);
  m_authenticated = authenticated;
  if (userChanged)
    Q_EMIT this->userChanged();
  if (authChanged)
    Q_EMIT isAuthenticatedChanged();
}

} // namespace murmela
