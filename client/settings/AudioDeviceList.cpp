/*
 * Keeps the lists of audio inputs and outputs current and repairs the stored device choice when a
 * device disappears. Device signals, the poll timer, activation and a delayed call after a
 * microphone test all lead to refresh, which needs an attached context. It reads the devices,
 * briefly opens the microphone if the inputs come without names, publishes changed lists and then
 * checks the settings against them.
 */
#include "AudioDeviceList.h"

#include "core/ClientContext.h"
#include "core/settings/SettingsStore.h"

#include <QAudioDevice>
#include <QAudioSource>

#include <algorithm>

namespace murmela {

namespace {

QVariantList describe(const QList<QAudioDevice>& devices) {
  QVariantList list;
  for (const QAudioDevice& device : devices)
    list.append(
        QVariantMap{{"id", QString::fromUtf8(device.id())}, {"name", device.description().trimmed()}});
  return list;
}

// Dereferences the id, so callers must first check that a device is chosen.
bool listed(const QVariantList& devices, const std::optional<QString>& id) {
  return std::any_of(devices.begin(), devices.end(),
                     [&](const QVariant& d) { return d.toMap().value("id").toString() == *id; });
}

// A single named input is enough to count as not hidden.
bool namesHidden(const QList<QAudioDevice>& inputs) {
  return std::all_of(inputs.begin(), inputs.end(),
                     [](const QAudioDevice& d) { return d.description().trimmed().isEmpty(); });
}

} // namespace

AudioDeviceList::AudioDeviceList(QObject* parent) : ContextBound(parent) {
  connect(&m_devices, &QMediaDevices::audioInputsChanged, this, &AudioDeviceList::refresh);
  connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioDeviceList::refresh);
  // Qt 6.4 over PulseAudio does not always report devices coming and going, so while the tab is open
  // the list is also read again every two seconds.
  m_poll.setInterval(pollIntervalMs);
  connect(&m_poll, &QTimer::timeout, this, &AudioDeviceList::refresh);
}

// A refresh before the context is attached returns early, so a list activated too soon is filled
// here.
void AudioDeviceList::contextAttached() {
  if (m_active)
    refresh();
}

void AudioDeviceList::setActive(bool active) {
  if (m_active == active)
    return;
  m_active = active;
  if (active) {
    m_poll.start();
    // The timer first fires after a full interval, so the list is read once right away.
    refresh();
  } else {
    m_poll.stop();
  }
  Q_EMIT activeChanged();
}

void AudioDeviceList::refreshAfterTestStart() {
  // Passing this as the context object cancels the call if the list is destroyed within the delay,
  // and m_active is checked again because the tab may have closed.
  QTimer::singleShot(afterTestStartMs, this, [this] {
    if (m_active)
      refresh();
  });
}

void AudioDeviceList::setAccessPending(bool pending) {
  if (m_accessPending == pending)
    return;
  m_accessPending = pending;
  Q_EMIT accessPendingChanged();
}

bool AudioDeviceList::requestMicrophoneAccess() {
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull())
    return false;
  QAudioSource source(device, device.preferredFormat());
  source.start();
  const bool started = source.error() == QAudio::NoError;
  source.stop();
  return started;
}

void AudioDeviceList::refresh() {
  if (!context())
    return;
  QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
  if (inputs.isEmpty() || namesHidden(inputs)) {
    // Names stay hidden until the microphone may be used.
    setAccessPending(true);
    if (requestMicrophoneAccess())
      inputs = QMediaDevices::audioInputs();
  }
  const QVariantList in = describe(inputs);
  const QVariantList out = describe(QMediaDevices::audioOutputs());
  // Compares content and order, so a poll that finds the same devices emits nothing.
  if (in != m_inputs || out != m_outputs) {
    m_inputs = in;
    m_outputs = out;
    Q_EMIT devicesChanged();
  }
  SettingsStore* settings = context()->settings();
  if (settings->micDeviceId() && !listed(m_inputs, settings->micDeviceId()))
    settings->setMicDeviceId({});
  if (settings->outputDeviceId() && !listed(m_outputs, settings->outputDeviceId()))
    settings->setOutputDeviceId({});
  setAccessPending(false);
}

} // namespace murmela
