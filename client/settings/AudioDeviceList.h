#pragma once

#include "core/ContextBound.h"

#include <QMediaDevices>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QVariant>

namespace murmela {

// The audio inputs and outputs the settings offer, each {id, name} with the device id bytes as text. A
// chosen device that is no longer listed falls back to the system default in the settings.
class AudioDeviceList : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList inputs READ inputs NOTIFY devicesChanged)
  Q_PROPERTY(QVariantList outputs READ outputs NOTIFY devicesChanged)
  // Microphone access is being asked for, because the inputs came without names.
  Q_PROPERTY(bool accessPending READ isAccessPending NOTIFY accessPendingChanged)
  // While active (the tab is open) the list is read at once and kept current.
  Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
public:
  static constexpr int pollIntervalMs = 2000;
  static constexpr int afterTestStartMs = 900;

  explicit AudioDeviceList(QObject* parent = nullptr);

  QVariantList inputs() const { return m_inputs; }
  QVariantList outputs() const { return m_outputs; }
  bool isAccessPending() const { return m_accessPending; }
  bool isActive() const { return m_active; }
  void setActive(bool active);

  Q_INVOKABLE void refresh();
  // Once more a little after a microphone test started, when the system may have granted access.
  Q_INVOKABLE void refreshAfterTestStart();

Q_SIGNALS:
  void devicesChanged();
  void accessPendingChanged();
  void activeChanged();

private:
  void contextAttached() override;
  void setAccessPending(bool pending);
  // Opens a plain capture of the default input and stops it at once; true when it started.
  bool requestMicrophoneAccess();

  QMediaDevices m_devices;
  QTimer m_poll;
  QVariantList m_inputs;
  QVariantList m_outputs;
  bool m_accessPending = false;
  bool m_active = false;
};

} // namespace murmela
