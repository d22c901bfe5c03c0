/*
 * Converts the settings between their in-memory struct and the JSON object that SettingsStore
 * saves. Writing lists the persisted fields under fixed keys; reading starts from a default-built
 * state and passes each field to a small helper that overwrites it only if the stored value has
 * the expected kind. A damaged field therefore costs just its own value, not the whole record. The
 * key strings are repeated in both directions and must stay identical. The value checks at the top
 * serve the reader here and the store's setters.
 */
#include "SettingsState.h"

#include <QJsonArray>

#include <cmath>

namespace murmela {

namespace {
QJsonValue optionalText(const std::optional<QString>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Three outcomes: a stored null clears the field, a string sets it, and anything else leaves it
// alone. A missing key yields an undefined value, which is not null, so absence keeps the default
// instead of clearing it.
void readOptionalText(const QJsonObject& stored, const char* name, std::optional<QString>& field) {
  const QJsonValue value = stored.value(QLatin1String(name));
  if (value.isNull())
    field.reset();
  else if (value.isString())
    field = value.toString();
}

// No conversion is attempted: a stored 1 or "true" is not a boolean and leaves the field as it
// was.
void readBool(const QJsonObject& stored, const char* name, bool& field) {
  const QJsonValue value = stored.value(QLatin1String(name));
  if (value.isBool())
    field = value.toBool();
}

// Screens out NaN and infinities before the callers round, because std::lround has no defined
// result for them.
bool isFiniteNumber(const QJsonValue& value) {
  return value.isDouble() && std::isfinite(value.toDouble());
}

// Rounds halves away from zero, so a stored 72.5 becomes 73 and -0.5 becomes -1.
void readInt(const QJsonObject& stored, const char* name, int& field) {
  const QJsonValue value = stored.value(QLatin1String(name));
  if (isFiniteNumber(value))
    field = int(std::lround(value.toDouble()));
}

// The predicate is one of the static checks of SettingsState, so a string outside the accepted set
// is ignored the same way as a value of the wrong type.
void readChoice(const QJsonObject& stored, const char* name, bool (*valid)(const QString&), QString& field) {
  const QJsonValue value = stored.value(QLatin1String(name));
  if (value.isString() && valid(value.toString()))
    field = value.toString();
}
} // namespace

bool SettingsState::isLocalePreference(const QString& value) {
  return value == QLatin1String("system") || value == QLatin1String("tr") || value == QLatin1String("en");
}

bool SettingsState::isVoiceActivationMode(const QString& value) {
  return value == QLatin1String("open-mic") || value == QLatin1String("push-to-talk");
}

bool SettingsState::isRegistrationStatus(const QString& value) {
  return value == QLatin1String("idle") || value == QLatin1String("registered") ||
         value == QLatin1String("error") || value == QLatin1String("unsupported");
}

// A field added here needs a matching read in fromPersistedJson, or it is written but falls back
// to its default at the next start. The two registration fields are left out, so they begin at
// their defaults after each load.
QJsonObject SettingsState::toPersistedJson() const {
  QJsonObject mutes;
  for (auto it = localMutedUsersByServer.cbegin(); it != localMutedUsersByServer.cend(); ++it)
    mutes.insert(it.key(), QJsonArray::fromStringList(it.value()));
  QJsonObject volumes;
  for (auto it = memberVolumesByServer.cbegin(); it != memberVolumesByServer.cend(); ++it) {
    QJsonObject perUser;
    for (auto user = it.value().cbegin(); user != it.value().cend(); ++user)
      perUser.insert(user.key(), user.value());
    volumes.insert(it.key(), perUser);
  }
  return {
      {QStringLiteral("localePreference"), localePreference},
      {QStringLiteral("micDeviceId"), optionalText(micDeviceId)},
      {QStringLiteral("outputDeviceId"), optionalText(outputDeviceId)},
      {QStringLiteral("noiseSuppressionEnabled"), noiseSuppressionEnabled},
      {QStringLiteral("echoCancellationEnabled"), echoCancellationEnabled},
      {QStringLiteral("autoGainControlEnabled"), autoGainControlEnabled},
      {QStringLiteral("inputGain"), inputGain},
      {QStringLiteral("outputVolume"), outputVolume},
      {QStringLiteral("roomSoundEffectsVolume"), roomSoundEffectsVolume},
      {QStringLiteral("localMutedUsersByServer"), mutes},
      {QStringLiteral("memberVolumesByServer"), volumes},
      {QStringLiteral("voiceActivationMode"), voiceActivationMode},
      {QStringLiteral("pushToTalkShortcut"), pushToTalkShortcut},
  };
}

SettingsState SettingsState::fromPersistedJson(const QJsonObject& stored) {
  SettingsState state;
  readChoice(stored, "localePreference", &isLocalePreference, state.localePreference);
  readOptionalText(stored, "micDeviceId", state.micDeviceId);
  readOptionalText(stored, "outputDeviceId", state.outputDeviceId);
  readBool(stored, "noiseSuppressionEnabled", state.noiseSuppressionEnabled);
  readBool(stored, "echoCancellationEnabled", state.echoCancellationEnabled);
  readBool(stored, "autoGainControlEnabled", state.autoGainControlEnabled);
  readInt(stored, "inputGain", state.inputGain);
  readInt(stored, "outputVolume", state.outputVolume);
  readInt(stored, "roomSoundEffectsVolume", state.roomSoundEffectsVolume);
  readChoice(stored, "voiceActivationMode", &isVoiceActivationMode, state.voiceActivationMode);
  const QJsonValue shortcut = stored.value(QLatin1String("pushToTalkShortcut"));
  if (shortcut.isString())
    state.pushToTalkShortcut = shortcut.toString();

  const QJsonValue mutes = stored.value(QLatin1String("localMutedUsersByServer"));
  if (mutes.isObject()) {
    const QJsonObject servers = mutes.toObject();
    // Entries are filtered one by one: ["u1", 7, "u2"] loads as u1 and u2. A server value that is
    // not an array converts to an empty one and leaves that server without muted users.
    for (auto it = servers.begin(); it != servers.end(); ++it) {
      QStringList users;
      for (const QJsonValue& user : it.value().toArray()) {
        if (user.isString())
          users << user.toString();
      }
      state.localMutedUsersByServer.insert(it.key(), users);
    }
  }
  const QJsonValue volumes = stored.value(QLatin1String("memberVolumesByServer"));
  if (volumes.isObject()) {
    const QJsonObject servers = volumes.toObject();
    for (auto it = servers.begin(); it != servers.end(); ++it) {
      QMap<QString, int> perUser;
      // A value that is not an object converts to an empty one, so a malformed server entry yields
      // no volumes and the remaining servers still load.
      const QJsonObject users = it.value().toObject();
      for (auto user = users.begin(); user != users.end(); ++user) {
        if (isFiniteNumber(user.value()))
          perUser.insert(user.key(), int(std::lround(user.value().toDouble())));
      }
      state.memberVolumesByServer.insert(it.key(), perUser);
    }
  }
  return state;
}

} // namespace murmela
