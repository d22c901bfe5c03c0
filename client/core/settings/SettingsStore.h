#pragma once

#include "SettingsState.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace murmela {

class LocalStorage;

// The user's device-local preferences, persisted as {"state": ..., "version": 0} under "murmela-settings".
class SettingsStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString localePreference READ localePreference NOTIFY localePreferenceChanged)
  Q_PROPERTY(QVariant micDeviceId READ micDeviceIdValue NOTIFY micDeviceIdChanged)
  Q_PROPERTY(QVariant outputDeviceId READ outputDeviceIdValue NOTIFY outputDeviceIdChanged)
  Q_PROPERTY(bool noiseSuppressionEnabled READ noiseSuppressionEnabled NOTIFY noiseSuppressionEnabledChanged)
  Q_PROPERTY(bool echoCancellationEnabled READ echoCancellationEnabled NOTIFY echoCancellationEnabledChanged)
  Q_PROPERTY(bool autoGainControlEnabled READ autoGainControlEnabled NOTIFY autoGainControlEnabledChanged)
  Q_PROPERTY(int inputGain READ inputGain NOTIFY inputGainChanged)
  Q_PROPERTY(int outputVolume READ outputVolume NOTIFY outputVolumeChanged)
  Q_PROPERTY(int roomSoundEffectsVolume READ roomSoundEffectsVolume NOTIFY roomSoundEffectsVolumeChanged)
  Q_PROPERTY(QVariantMap localMutedUsersByServer READ localMutedUsersByServerValue NOTIFY
                 localMutedUsersByServerChanged)
  Q_PROPERTY(
      QVariantMap memberVolumesByServer READ memberVolumesByServerValue NOTIFY memberVolumesByServerChanged)
  Q_PROPERTY(QString voiceActivationMode READ voiceActivationMode NOTIFY voiceActivationModeChanged)
  Q_PROPERTY(QString pushToTalkShortcut READ pushToTalkShortcut NOTIFY pushToTalkShortcutChanged)
  Q_PROPERTY(QString pushToTalkRegistrationStatus READ pushToTalkRegistrationStatus NOTIFY
                 pushToTalkRegistrationChanged)
  Q_PROPERTY(QVariant pushToTalkRegistrationError READ pushToTalkRegistrationErrorValue NOTIFY
                 pushToTalkRegistrationChanged)
public:
  static inline const QString storageKey = QStringLiteral("murmela-settings");
  static constexpr int version = 0;

  // Reads the stored record once; without a storage the store works in memory only.
  explicit SettingsStore(LocalStorage* storage, QObject* parent = nullptr);
  static SettingsStore* create(QQmlEngine* qml, QJSEngine* js);

  const SettingsState& state() const { return m_state; }

  QString localePreference() const { return m_state.localePreference; }
  std::optional<QString> micDeviceId() const { return m_state.micDeviceId; }
  std::optional<QString> outputDeviceId() const { return m_state.outputDeviceId; }
  bool noiseSuppressionEnabled() const { return m_state.noiseSuppressionEnabled; }
  bool echoCancellationEnabled() const { return m_state.echoCancellationEnabled; }
  bool autoGainControlEnabled() const { return m_state.autoGainControlEnabled; }
  int inputGain() const { return m_state.inputGain; }
  int outputVolume() const { return m_state.outputVolume; }
  int roomSoundEffectsVolume() const { return m_state.roomSoundEffectsVolume; }
  QString voiceActivationMode() const { return m_state.voiceActivationMode; }
  QString pushToTalkShortcut() const { return m_state.pushToTalkShortcut; }
  QString pushToTalkRegistrationStatus() const { return m_state.pushToTalkRegistrationStatus; }
  std::optional<QString> pushToTalkRegistrationError() const { return m_state.pushToTalkRegistrationError; }

  Q_INVOKABLE bool isMemberLocallyMuted(const QString& serverId, const QString& userId) const;
  // The playback volume of a member in percent; 100 when none is stored.
  Q_INVOKABLE int memberVolume(const QString& serverId, const QString& userId) const;

  // Values outside a choice ("fr" as a language) are refused with a warning.
  Q_INVOKABLE void setLocalePreference(const QString& preference);
  // A null (or undefined) id means the system default device.
  Q_INVOKABLE void setMicDeviceId(const QVariant& id);
  Q_INVOKABLE void setOutputDeviceId(const QVariant& id);
  Q_INVOKABLE void setNoiseSuppressionEnabled(bool enabled);
  Q_INVOKABLE void setEchoCancellationEnabled(bool enabled);
  Q_INVOKABLE void setAutoGainControlEnabled(bool enabled);
  Q_INVOKABLE void setInputGain(int percent);
  Q_INVOKABLE void setOutputVolume(int percent);
  // A finite number is rounded and clamped to 0-100; anything else stores 50.
  Q_INVOKABLE void setRoomSoundEffectsVolume(const QVariant& volume);
  Q_INVOKABLE void setMemberLocallyMuted(const QString& serverId, const QString& userId, bool muted);
  // A finite number is rounded and clamped to 0-200, anything else counts as 100; 100 removes the entry.
  Q_INVOKABLE void setMemberVolume(const QString& serverId, const QString& userId, const QVariant& volume);
  Q_INVOKABLE void setVoiceActivationMode(const QString& mode);
  Q_INVOKABLE void setPushToTalkShortcut(const QString& shortcut);
  // The error is a text or null.
  Q_INVOKABLE void setPushToTalkRegistrationState(const QString& status, const QVariant& error = {});

Q_SIGNALS:
  // Every change, with the new and the previous state; the per-field signals follow it.
  void stateChanged(const murmela::SettingsState& state, const murmela::SettingsState& previous);
  void localePreferenceChanged();
  void micDeviceIdChanged();
  void outputDeviceIdChanged();
  void noiseSuppressionEnabledChanged();
  void echoCancellationEnabledChanged();
  void autoGainControlEnabledChanged();
  void inputGainChanged();
  void outputVolumeChanged();
  void roomSoundEffectsVolumeChanged();
  void localMutedUsersByServerChanged();
  void memberVolumesByServerChanged();
  void voiceActivationModeChanged();
  void pushToTalkShortcutChanged();
  void pushToTalkRegistrationChanged();

private:
  QVariant micDeviceIdValue() const;
  QVariant outputDeviceIdValue() const;
  QVariantMap localMutedUsersByServerValue() const;
  QVariantMap memberVolumesByServerValue() const;
  QVariant pushToTalkRegistrationErrorValue() const;

  void load();
  void replace(const SettingsState& next);
  void persist();

  LocalStorage* m_storage = nullptr;
  SettingsState m_state;
};

} // namespace murmela
