/*
 * Holds the current settings, saves them and announces changes to C++ and QML listeners.
 * Construction loads the stored record once; from then on each setter copies the state, edits the
 * copy and hands it to replace(), which is where a change is detected, saved and signalled.
 * Setters should keep to that path, since assigning to the state directly would skip both storage
 * and signals. The remaining methods answer lookups or turn optionals and maps into variants that
 * QML can read. Without a storage object the settings live in memory for the session.
 */
#include "SettingsStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "../storage/LocalStorage.h"

#include <QDebug>
#include <QJsonDocument>

#include <cmath>

namespace murmela {

namespace {
// A number rounded half towards positive infinity and clamped, or the fallback for anything that is not
// a finite number.
int clampedPercent(const QVariant& value, int max, int fallback) {
  const QMetaType::Type type = QMetaType::Type(value.typeId());
  const bool numeric = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
                       type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::Float;
  if (!numeric)
    return fallback;
  const double number = value.toDouble();
  if (!std::isfinite(number))
    return fallback;
  return int(std::clamp(std::floor(number + 0.5), 0.0, double(max)));
}

// An undefined value from QML arrives as an invalid variant and a null as a null one; both mean
// that nothing is set.
std::optional<QString> optionalText(const QVariant& value) {
  if (value.isNull() || !value.isValid())
    return std::nullopt;
  return value.toString();
}

// A variant holding nullptr reaches QML as null, whereas a default-built QVariant would show up as
// undefined.
QVariant variantOf(const std::optional<QString>& value) {
  return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}
} // namespace

// Loading happens before anyone can connect to this object, so load() fills the state without
// emitting signals.
SettingsStore::SettingsStore(LocalStorage* storage, QObject* parent) : QObject(parent), m_storage(storage) {
  load();
}

// Called by the QML engine when it needs the singleton. It hands over the store that the engine's
// ClientContext already has, so QML and C++ work on the same state.
SettingsStore* SettingsStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->settings());
}

// Each early return leaves the default-built state in place and does not touch the stored text,
// which stays until the next change is persisted.
void SettingsStore::load() {
  if (!m_storage)
    return;
  const std::optional<QString> stored = m_storage->item(storageKey);
  if (!stored)
    return;
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
  if (!doc.isObject()) {
    qWarning().noquote() << "[settings] the stored settings are not JSON; using the defaults";
    return;
  }
  const QJsonObject record = doc.object();
  const QJsonValue storedVersion = record.value(QLatin1String("version"));
  // A numeric version must match exactly. A record whose version is missing or not a number passes
  // this check and is read field by field.
  if (storedVersion.isDouble() && storedVersion.toDouble() != version) {
    qWarning().noquote() << "[settings] stored settings of version" << storedVersion.toDouble()
                         << "cannot be migrated; using the defaults";
    return;
  }
  // If "state" is missing or not an object, toObject() gives an empty object and the result is the
  // defaults.
  m_state = SettingsState::fromPersistedJson(record.value(QLatin1String("state")).toObject());
}

// Wraps the state in the same "state" and "version" envelope that load() expects.
void SettingsStore::persist() {
  if (!m_storage)
    return;
  const QJsonObject record{{QStringLiteral("state"), m_state.toPersistedJson()},
                           {QStringLiteral("version"), version}};
  m_storage->setItem(storageKey, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

// The single point of change for the state after loading. The comparison covers every field, so
// setting a value that is already current neither writes to storage nor emits anything.
void SettingsStore::replace(const SettingsState& next) {
  if (next == m_state)
    return;
  // The old state is kept to work out which signals are due. The new one is assigned and saved
  // before the first signal, so a slot that reads the store sees the new values, not the old.
  const SettingsState previous = m_state;
  m_state = next;
  persist();

  // This general signal goes out first and carries both states; the per-property signals follow
  // for the fields that differ.
  Q_EMIT stateChanged(m_state, previous);
  if (m_state.localePreference != previous.localePreference)
    Q_EMIT localePreferenceChanged();
  if (m_state.micDeviceId != previous.micDeviceId)
    Q_EMIT micDeviceIdChanged();
  if (m_state.outputDeviceId != previous.outputDeviceId)
    Q_EMIT outputDeviceIdChanged();
  if (m_state.noiseSuppressionEnabled != previous.noiseSuppressionEnabled)
    Q_EMIT noiseSuppressionEnabledChanged();
  if (m_state.echoCancellationEnabled != previous.echoCancellationEnabled)
    Q_EMIT echoCancellationEnabledChanged();
  if (m_state.autoGainControlEnabled != previous.autoGainControlEnabled)
    Q_EMIT autoGainControlEnabledChanged();
  if (m_state.inputGain != previous.inputGain)
    Q_EMIT inputGainChanged();
  if (m_state.outputVolume != previous.outputVolume)
    Q_EMIT outputVolumeChanged();
  if (m_state.roomSoundEffectsVolume != previous.roomSoundEffectsVolume)
    Q_EMIT roomSoundEffectsVolumeChanged();
  if (m_state.localMutedUsersByServer != previous.localMutedUsersByServer)
    Q_EMIT localMutedUsersByServerChanged();
  if (m_state.memberVolumesByServer != previous.memberVolumesByServer)
    Q_EMIT memberVolumesByServerChanged();
  if (m_state.voiceActivationMode != previous.voiceActivationMode)
    Q_EMIT voiceActivationModeChanged();
  if (m_state.pushToTalkShortcut != previous.pushToTalkShortcut)
    Q_EMIT pushToTalkShortcutChanged();
  // Status and error share one signal, so a change to either one, or to both at once, notifies
  // listeners a single time.
  if (m_state.pushToTalkRegistrationStatus != previous.pushToTalkRegistrationStatus ||
      m_state.pushToTalkRegistrationError != previous.pushToTalkRegistrationError)
    Q_EMIT pushToTalkRegistrationChanged();
}

bool SettingsStore::isMemberLocallyMuted(const QString& serverId, const QString& userId) const {
  return m_state.localMutedUsersByServer.value(serverId).contains(userId);
}

// Users without an entry are at 100, which matches setMemberVolume removing the entry for that
// value.
int SettingsStore::memberVolume(const QString& serverId, const QString& userId) const {
  return m_state.memberVolumesByServer.value(serverId).value(userId, 100);
}

void SettingsStore::setLocalePreference(const QString& preference) {
  if (!SettingsState::isLocalePreference(preference)) {
    qWarning().noquote() << "[settings] unknown language preference" << preference;
    return;
  }
  SettingsState next = m_state;
  next.localePreference = preference;
  replace(next);
}

void SettingsStore::setMicDeviceId(const QVariant& id) {
  SettingsState next = m_state;
  next.micDeviceId = optionalText(id);
  replace(next);
}

void SettingsStore::setOutputDeviceId(const QVariant& id) {
  SettingsState next = m_state;
  next.outputDeviceId = optionalText(id);
  replace(next);
}

void SettingsStore::setNoiseSuppressionEnabled(bool enabled) {
  SettingsState next = m_state;
  next.noiseSuppressionEnabled = enabled;
  replace(next);
}

void SettingsStore::setEchoCancellationEnabled(bool enabled) {
  SettingsState next = m_state;
  next.echoCancellationEnabled = enabled;
  replace(next);
}

void SettingsStore::setAutoGainControlEnabled(bool enabled) {
  SettingsState next = m_state;
  next.autoGainControlEnabled = enabled;
  replace(next);
}

void SettingsStore::setInputGain(int percent) {
  SettingsState next = m_state;
  next.inputGain = percent;
  replace(next);
}

void SettingsStore::setOutputVolume(int percent) {
  SettingsState next = m_state;
  next.outputVolume = percent;
  replace(next);
}

// Anything that is not a finite number selects 50, the same as the field's default; 120 is cut to
// 100 and 12.5 becomes 13.
void SettingsStore::setRoomSoundEffectsVolume(const QVariant& volume) {
  SettingsState next = m_state;
  next.roomSoundEffectsVolume = clampedPercent(volume, 100, 50);
  replace(next);
}

// Muting twice adds no second entry, so the repeat compares equal in replace() and has no effect.
void SettingsStore::setMemberLocallyMuted(const QString& serverId, const QString& userId, bool muted) {
  SettingsState next = m_state;
  QStringList users = next.localMutedUsersByServer.value(serverId);
  if (muted && !users.contains(userId))
    users.append(userId);
  else if (!muted)
    users.removeAll(userId);
  // The server's key goes away with its last muted user, so the map does not collect empty lists.
  if (users.isEmpty())
    next.localMutedUsersByServer.remove(serverId);
  else
    next.localMutedUsersByServer.insert(serverId, users);
  replace(next);
}

// Setting 100 deletes the entry instead of storing it. An unusable value falls back to 100 and so
// also resets the user, while 250 is stored as 200.
void SettingsStore::setMemberVolume(const QString& serverId, const QString& userId, const QVariant& volume) {
  const int percent = clampedPercent(volume, 200, 100);
  SettingsState next = m_state;
  QMap<QString, int> users = next.memberVolumesByServer.value(serverId);
  if (percent == 100)
    users.remove(userId);
  else
    users.insert(userId, percent);
  if (users.isEmpty())
    next.memberVolumesByServer.remove(serverId);
  else
    next.memberVolumesByServer.insert(serverId, users);
  replace(next);
}

void SettingsStore::setVoiceActivationMode(const QString& mode) {
  if (!SettingsState::isVoiceActivationMode(mode)) {
    qWarning().noquote() << "[settings] unknown voice activation mode" << mode;
    return;
  }
  SettingsState next = m_state;
  next.voiceActivationMode = mode;
  replace(next);
}

void SettingsStore::setPushToTalkShortcut(const QString& shortcut) {
  SettingsState next = m_state;
  next.pushToTalkShortcut = shortcut;
  replace(next);
}

// Status and error go in together through one replace(), so listeners do not see a new status
// beside an old error. The error is taken as passed whatever the status is; pass null to clear it.
void SettingsStore::setPushToTalkRegistrationState(const QString& status, const QVariant& error) {
  if (!SettingsState::isRegistrationStatus(status)) {
    qWarning().noquote() << "[settings] unknown push-to-talk registration status" << status;
    return;
  }
  SettingsState next = m_state;
  next.pushToTalkRegistrationStatus = status;
  next.pushToTalkRegistrationError = optionalText(error);
  replace(next);
}

QVariant SettingsStore::micDeviceIdValue() const {
  return variantOf(m_state.micDeviceId);
}

QVariant SettingsStore::outputDeviceIdValue() const {
  return variantOf(m_state.outputDeviceId);
}

QVariant SettingsStore::pushToTalkRegistrationErrorValue() const {
  return variantOf(m_state.pushToTalkRegistrationError);
}

// QML reads the result as a plain object keyed by server id. It is a copy, so editing it there
// does not change the settings.
QVariantMap SettingsStore::localMutedUsersByServerValue() const {
  QVariantMap map;
  for (auto it = m_state.localMutedUsersByServer.cbegin(); it != m_state.localMutedUsersByServer.cend(); ++it)
    map.insert(it.key(), it.value());
  return map;
}

QVariantMap SettingsStore::memberVolumesByServerValue() const {
  QVariantMap map;
  for (auto it = m_state.memberVolumesByServer.cbegin(); it != m_state.memberVolumesByServer.cend(); ++it) {
    // The inner maps are rebuilt as QVariantMap too, so that QML can index the result by server
    // and then by user.
    QVariantMap perUser;
    for (auto user = it.value().cbegin(); user != it.value().cend(); ++user)
      perUser.insert(user.key(), user.value());
    map.insert(it.key(), perUser);
  }
  return map;
}

} // namespace murmela
