#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace murmela {

// The device-local preferences. Everything but the two push-to-talk registration fields is persisted.
struct SettingsState {
  static inline const QString defaultShortcut = QStringLiteral("Alt+Shift+V");

  QString localePreference = QStringLiteral("system"); // "system", "tr" or "en"
  std::optional<QString> micDeviceId;                  // none: the system default device
  std::optional<QString> outputDeviceId;
  bool noiseSuppressionEnabled = true;
  bool echoCancellationEnabled = true;
  bool autoGainControlEnabled = false;
  int inputGain = 100;             // percent, 0-200
  int outputVolume = 100;          // percent, 0-100
  int roomSoundEffectsVolume = 50; // percent, 0-100
  QMap<QString, QStringList> localMutedUsersByServer;
  QMap<QString, QMap<QString, int>> memberVolumesByServer;  // 100 is never stored
  QString voiceActivationMode = QStringLiteral("open-mic"); // "open-mic" or "push-to-talk"
  QString pushToTalkShortcut = defaultShortcut;
  QString pushToTalkRegistrationStatus =
      QStringLiteral("idle"); // "idle", "registered", "error", "unsupported"
  std::optional<QString> pushToTalkRegistrationError;

  bool operator==(const SettingsState&) const = default;

  QJsonObject toPersistedJson() const;
  // The defaults with every well-formed stored field laid over them; a field that is missing or of the
  // wrong kind keeps its default. Values are taken as stored, without clamping.
  static SettingsState fromPersistedJson(const QJsonObject& stored);

  static bool isLocalePreference(const QString& value);
  static bool isVoiceActivationMode(const QString& value);
  static bool isRegistrationStatus(const QString& value);
};

} // namespace murmela
