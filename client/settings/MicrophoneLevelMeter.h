#pragma once

#include "LevelAnalyser.h"

#include <QAudioFormat>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariant>

#include <memory>

class QAudioSource;
class QIODevice;

namespace murmela {

// The microphone test: a plain capture of the chosen input (or the default one), analysed once per
// display frame into a level of 0-100. A capture that cannot start leaves the level at 0.
class MicrophoneLevelMeter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The input's id bytes as text, or null for the system default.
  Q_PROPERTY(QVariant deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
  Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
  // Whether the capture runs (false while active when it could not start).
  Q_PROPERTY(bool capturing READ isCapturing NOTIFY capturingChanged)
  Q_PROPERTY(double level READ level NOTIFY levelChanged)
public:
  static constexpr int frameIntervalMs = 16;

  explicit MicrophoneLevelMeter(QObject* parent = nullptr);
  ~MicrophoneLevelMeter() override;

  QVariant deviceId() const { return m_deviceId; }
  void setDeviceId(const QVariant& id);
  bool isActive() const { return m_active; }
  void setActive(bool active);
  bool isCapturing() const { return m_source != nullptr; }
  double level() const { return m_level; }

Q_SIGNALS:
  void deviceIdChanged();
  void activeChanged();
  void capturingChanged();
  void levelChanged();

private:
  void start();
  void stop();
  void readSamples();
  void analyse();
  void setLevel(double level);

  QVariant m_deviceId;
  bool m_active = false;
  std::unique_ptr<QAudioSource> m_source;
  QPointer<QIODevice> m_input;
  QAudioFormat m_format;
  LevelAnalyser m_analyser;
  QTimer m_frames;
  double m_level = 0;
};

} // namespace murmela
