/*
 * Carries a presence choice to the stored preference, the signed-in user record, the member lists
 * and the service, in that order. The local copies change at once and are not rolled back when the
 * request fails. setPresence publishes the displayed status, which depends on the hub;
 * syncOwnPresence publishes the bare preference and leaves the user record alone.
 */
#include "PresenceService.h"

#include <QPointer>

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "AuthStore.h"
#include "Presence.h"
#include "PresencePreferenceStore.h"
#include "Session.h"
#include "SessionHooks.h"
#include "core/api/UserApi.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

namespace murmela {

PresenceService::PresenceService(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {}

PresenceService* PresenceService::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->presence());
}

QString PresenceService::ownDisplayedStatus() const {
  return presence::ownDisplayedStatus(m_parts.hooks->currentHubStatus(), m_parts.preference->preference());
}

void PresenceService::setPresence(const QString& value) {
  m_parts.preference->setPreference(value);
  if (!m_parts.auth->isAuthenticated())
    return;
  // Worked out after the preference was set, so it starts from the new, normalized value.
  const QString status = ownDisplayedStatus();
  m_parts.auth->updateUser(QJsonObject{{QStringLiteral("status"), status}});
  setOwnMemberStatus(status);
  ProfileChanges changes;
  changes.status = status;
  const auto call = m_parts.users->updateMe(changes);
  // A count, since changes can overlap: two calls go 1, 2, 1, 0, and the signal fires only on the
  // first and last step.
  if (m_saving++ == 0)
    Q_EMIT savingChanged();
  // The QPointer covers a call that ends after this object is gone.
  call.onEnded([self = QPointer<PresenceService>(this)](bool) {
    if (self && --self->m_saving == 0)
      Q_EMIT self->savingChanged();
  });
  call.then(this, {}, [this](const ApiError&) {
    m_parts.toasts->error(m_parts.localization->translate("presence.error.updateFailed"));
  });
}

void PresenceService::syncOwnPresence() {
  const QString preference = m_parts.preference->preference();
  RestRequest request = RestRequest::withBody("PATCH", QStringLiteral("/users/me"),
                                              QJsonObject{{QStringLiteral("status"), preference}});
  m_parts.session->authorizedFetch(request);
  setOwnMemberStatus(preference);
}

void PresenceService::setOwnMemberStatus(const QString& status) {
  const std::optional<QString> userId = m_parts.auth->currentUserId();
  if (userId && m_parts.hooks->updateMemberStatus)
    m_parts.hooks->updateMemberStatus(*userId, status);
}

} // namespace murmela
