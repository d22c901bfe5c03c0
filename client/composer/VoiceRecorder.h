#pragma once

#include "OpusEncoder.h"

#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <functional>
#include <memory>

class QAudioSource;
class QIODevice;

namespace murmela {

// A voice message: the microphone captured at 48 kHz mono, encoded to Opus in 20 ms packets as it comes,
// stopped by the user, at 60 s, or by a safety timer, and handed over as one WebM file.
class VoiceRecorder : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by a composer")
  Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
  Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
public:
  static constexpr int limitMs = 60000;
  static constexpr int tickMs = 250;

  explicit VoiceRecorder(QObject* parent = nullptr);
  ~VoiceRecorder() override;

  // Tests choose the microphone (a null device stands for none) and the clock (monotonic milliseconds)
  // that measures the recording against its limit.
  void setDeviceProvider(std::function<QAudioDevice()> provider) { m_deviceProvider = std::move(provider); }
  void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

  bool recording() const { return m_source != nullptr; }
  QString elapsedText() const;
  qint64 elapsedMs() const { return m_source ? m_clock() - m_startedAt : 0; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void cancel();

  // "m:ss".
  static QString formatElapsed(qint64 ms);

Q_SIGNALS:
  void recordingChanged();
  void elapsedChanged();
  // A finished recording.
  void recorded(const QString& fileName, const QString& contentType, const QByteArray& bytes);
  // The dictionary key of why no recording started.
  void failed(const QString& key);

private:
  void readAvailable();
  void finish(bool keep);

  std::function<QAudioDevice()> m_deviceProvider;
  QAudioSource* m_source = nullptr;
  QIODevice* m_input = nullptr;
  std::unique_ptr<composer::OpusEncoder> m_encoder;
  QByteArray m_pending; // samples not yet a whole frame
  QList<QByteArray> m_packets;
  std::function<qint64()> m_clock;
  qint64 m_startedAt = 0;
  QTimer m_tick;
  QTimer m_safety;
};

} // namespace murmela
