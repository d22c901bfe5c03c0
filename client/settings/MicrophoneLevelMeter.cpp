/*
 * Captures from the chosen microphone and reports its level while active. The audio source's
 * readyRead signal feeds samples to the analyser, and a separate frame timer turns them into a
 * level, so the display rate does not depend on how audio arrives. Changing the device while
 * active restarts the capture.
 */
#include "MicrophoneLevelMeter.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include <vector>

namespace murmela {

namespace {

QAudioDevice chosenInput(const QVariant& id) {
  if (id.isNull() || !id.isValid())
    return QMediaDevices::defaultAudioInput();
  const QByteArray wanted = id.toString().toUtf8();
  for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
    if (device.id() == wanted)
      return device;
  }
  // Exactly that device or none: a test of another microphone would mislead.
  return {};
}

} // namespace

MicrophoneLevelMeter::MicrophoneLevelMeter(QObject* parent) : QObject(parent) {
  m_frames.setInterval(frameIntervalMs);
  connect(&m_frames, &QTimer::timeout, this, &MicrophoneLevelMeter::analyse);
}

MicrophoneLevelMeter::~MicrophoneLevelMeter() {
  stop();
}

void MicrophoneLevelMeter::setDeviceId(const QVariant& id) {
  // Null means the default device, so a null and a non-null id count as different even if they
  // compare equal.
  if (m_deviceId == id && m_deviceId.isNull() == id.isNull())
    return;
  m_deviceId = id;
  Q_EMIT deviceIdChanged();
  if (m_active) {
    stop();
    start();
  }
}

void MicrophoneLevelMeter::setActive(bool active) {
  if (m_active == active)
    return;
  m_active = active;
  if (active)
    start();
  else
    stop();
  Q_EMIT activeChanged();
}

void MicrophoneLevelMeter::start() {
  // Both callers make sure no capture is running. If no device is found or it fails to start,
  // m_active stays true, so choosing another device tries again.
  const QAudioDevice device = chosenInput(m_deviceId);
  if (device.isNull()) {
    qInfo("[settings] no microphone to test");
    return;
  }
  QAudioFormat format;
  format.setSampleRate(48000);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Float);
  // The device's own format may differ in rate, channels and sample type, so m_format is kept for
  // readSamples.
  if (!device.isFormatSupported(format))
    format = device.preferredFormat();
  m_format = format;
  m_source = std::make_unique<QAudioSource>(device, format);
  m_input = m_source->start();
  if (!m_input || m_source->error() != QAudio::NoError) {
    qWarning("[settings] the microphone test could not start on %s", qPrintable(device.description()));
    m_source.reset();
    return;
  }
  connect(m_input, &QIODevice::readyRead, this, &MicrophoneLevelMeter::readSamples);
  m_analyser.reset();
  m_frames.start();
  Q_EMIT capturingChanged();
}

void MicrophoneLevelMeter::stop() {
  m_frames.stop();
  const bool wasCapturing = m_source != nullptr;
  if (m_source) {
    m_source->stop();
    m_source.reset();
  }
  // The input device belongs to the source just destroyed, so the pointer must not be kept.
  m_input = nullptr;
  m_analyser.reset();
  setLevel(0);
  if (wasCapturing)
    Q_EMIT capturingChanged();
}

void MicrophoneLevelMeter::readSamples() {
  if (!m_input)
    return;
  const QByteArray data = m_input->readAll();
  const int frameBytes = m_format.bytesPerFrame();
  if (frameBytes <= 0)
    return;
  const int frames = int(data.size() / frameBytes);
  std::vector<float> samples(frames);
  // Reads one value at the start of each frame, so only the first channel counts.
  for (int i = 0; i < frames; ++i)
    samples[i] = m_format.normalizedSampleValue(data.constData() + qsizetype(i) * frameBytes);
  m_analyser.push(samples.data(), frames);
}

void MicrophoneLevelMeter::analyse() {
  setLevel(m_analyser.level());
}

void MicrophoneLevelMeter::setLevel(double level) {
  // qFuzzyCompare is unsuited to values at zero, so both sides are shifted by 1.
  if (qFuzzyCompare(m_level + 1, level + 1))
    return;
  m_level = level;
  Q_EMIT levelChanged();
}

} // namespace murmela
