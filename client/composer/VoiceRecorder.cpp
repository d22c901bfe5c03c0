/*
 * Records the microphone into memory and emits the result as one WebM file. A non-null m_source is
 * what marks a recording as running. Input is cut into whole frames and encoded as it arrives,
 * while a tick timer updates the elapsed time and enforces the limit. Every ending, including
 * destruction, goes through finish, which tears everything down and emits recorded only when the
 * packets are to be kept.
 */
#include "VoiceRecorder.h"

#include "WebmWriter.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMediaDevices>

namespace murmela {

VoiceRecorder::VoiceRecorder(QObject* parent) :
    QObject(parent), m_deviceProvider([] { return QMediaDevices::defaultAudioInput(); }), m_clock([] {
      // One clock serves all recorders that use the default, so its readings mean something only
      // as differences, as elapsedMs takes them.
      static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
      }();
      return clock.elapsed();
    }) {
  m_tick.setInterval(tickMs);
  connect(&m_tick, &QTimer::timeout, this, [this] {
    readAvailable();
    Q_EMIT elapsedChanged();
    if (elapsedMs() >= limitMs)
      stop();
  });
  m_safety.setSingleShot(true);
  // This timer does not consult m_clock, so it ends the recording after 60250 ms even if that
  // clock stands still. The extra tick lets the regular limit check act first.
  m_safety.setInterval(limitMs + tickMs);
  connect(&m_safety, &QTimer::timeout, this, &VoiceRecorder::stop);
}

VoiceRecorder::~VoiceRecorder() {
  finish(false);
}

QString VoiceRecorder::formatElapsed(qint64 ms) {
  const qint64 seconds = ms / 1000;
  // 65000 ms gives 65 seconds and prints "1:05"; the part below a full second is dropped.
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString VoiceRecorder::elapsedText() const {
  return formatElapsed(elapsedMs());
}

void VoiceRecorder::start() {
  if (recording())
    return;
  // Created before the device is looked up, so missing encoder support is reported without opening
  // the microphone. Each later failure resets it again, leaving start ready for another try.
  m_encoder = composer::OpusEncoder::create();
  if (!m_encoder) {
    Q_EMIT failed(QStringLiteral("chat.voiceMessage.unsupported"));
    return;
  }
  const QAudioDevice device = m_deviceProvider();
  if (device.isNull()) {
    m_encoder.reset();
    Q_EMIT failed(QStringLiteral("chat.voiceMessage.noMicrophone"));
    return;
  }
  QAudioFormat format;
  format.setSampleRate(composer::OpusEncoder::sampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  m_source = new QAudioSource(device, format, this);
  m_input = m_source->start();
  if (!m_input || m_source->error() != QAudio::NoError) {
    qInfo().noquote() << "[voice] the microphone could not be opened:" << device.description()
                      << m_source->error();
    delete m_source;
    m_source = nullptr;
    m_input = nullptr;
    m_encoder.reset();
    Q_EMIT failed(QStringLiteral("chat.voiceMessage.permissionDenied"));
    return;
  }
  connect(m_input, &QIODevice::readyRead, this, &VoiceRecorder::readAvailable);
  m_pending.clear();
  m_packets.clear();
  m_startedAt = m_clock();
  m_tick.start();
  m_safety.start();
  Q_EMIT recordingChanged();
  Q_EMIT elapsedChanged();
}

void VoiceRecorder::readAvailable() {
  if (!m_input)
    return;
  m_pending += m_input->readAll();
  // Two bytes per sample, matching the mono Int16 format requested in start. Bytes short of a
  // whole frame wait in m_pending for the next read.
  constexpr int frameBytes = composer::OpusEncoder::frameSamples * 2;
  while (m_pending.size() >= frameBytes) {
    const QByteArray packet = m_encoder->encode(reinterpret_cast<const qint16*>(m_pending.constData()));
    if (!packet.isEmpty())
      m_packets.append(packet);
    m_pending.remove(0, frameBytes);
  }
}

void VoiceRecorder::stop() {
  finish(true);
}

void VoiceRecorder::cancel() {
  finish(false);
}

void VoiceRecorder::finish(bool keep) {
  if (!m_source)
    return;
  // Fetches what is still buffered; it has to run while m_input and the encoder exist. A last
  // partial frame is discarded.
  readAvailable();
  m_tick.stop();
  m_safety.stop();
  m_source->stop();
  m_source->deleteLater();
  // Cleared at once although the object is deleted later, so recording() turns false and a
  // repeated finish returns early.
  m_source = nullptr;
  m_input = nullptr;
  // Packets and preSkip are taken into locals before the signals go out, so a slot that starts a
  // new recording cannot disturb this result.
  const QList<QByteArray> packets = std::exchange(m_packets, {});
  const int preSkip = m_encoder->preSkip();
  m_encoder.reset();
  m_pending.clear();
  Q_EMIT recordingChanged();
  Q_EMIT elapsedChanged();
  if (!keep || packets.isEmpty())
    return;
  Q_EMIT recorded(QStringLiteral("voice-%1.webm").arg(QDateTime::currentMSecsSinceEpoch()),
                  QStringLiteral("audio/webm;codecs=opus"), composer::writeOpusWebm(packets, preSkip));
}

} // namespace murmela
