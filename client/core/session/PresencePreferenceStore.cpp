/*
 * Keeps the chosen presence in memory and mirrors it to local storage. Construction takes over a
 * stored word; later changes write storage first and then pass through apply, which emits the
 * change signal. The static helpers only forward to the presence functions.
 */
#include "PresencePreferenceStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "Presence.h"
#include "core/storage/LocalStorage.h"

namespace murmela {

PresencePreferenceStore::PresencePreferenceStore(LocalStorage* storage, QObject* parent) :
    QObject(parent), m_storage(storage) {
  const std::optional<QString> stored = m_storage->item(storageKey);
  // An unknown stored word such as "busy" is skipped, not normalized, so the default "online"
  // stays instead of "offline".
  if (stored && presence::isKnown(*stored))
    m_preference = *stored;
}

PresencePreferenceStore* PresencePreferenceStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->presencePreference());
}

void PresencePreferenceStore::setPreference(const QString& preference) {
  const QString value = presence::normalize(preference);
  m_storage->setItem(storageKey, value);
  apply(value);
}

void PresencePreferenceStore::reset() {
  m_storage->removeItem(storageKey);
  apply(QStringLiteral("online"));
}

QString PresencePreferenceStore::normalize(const QString& status) {
  return presence::normalize(status);
}

QString PresencePreferenceStore::labelKey(const QString& status) {
  return presence::labelKey(status);
}

QColor PresencePreferenceStore::color(const QString& status) {
  return presence::color(status);
}

void PresencePreferenceStore::apply(const QString& preference) {
  // Setting the current value again still writes storage but emits nothing.
  if (preference == m_preference)
    return;
  m_preference = preference;
  Q_EMIT preferenceChanged();
}

} // namespace murmela
