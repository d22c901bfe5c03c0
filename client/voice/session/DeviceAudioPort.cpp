#include "DeviceAudioPort.h"

#include "voice/audio/VoiceAudio.h"
#include "voice/denoise/NoiseSuppressor.h"
#include "voice/engine/MediaRoom.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace murmela::voice {

namespace {

// The audio thread may drop the last reference to the stage; the suppressor it holds joins its denoise
// thread when destroyed, so that part is handed back to the UI thread first.
class SuppressorStage : public MicrophoneStage {
public:
  SuppressorStage(std::shared_ptr<NoiseSuppressor> suppressor, QObject* home) :
      m_suppressor(std::move(suppressor)), m_home(home) {}
  ~SuppressorStage() override {
    if (QThread::currentThread() == m_home->thread())
      return;
    QMetaObject::invokeMethod(
        m_home, [suppressor = std::move(m_suppressor)] {}, Qt::QueuedConnection);
  }
  void process(const float* in, float* out, int count) noexcept override {
    m_suppressor->process(in, out, count);
  }

private:
  std::shared_ptr<NoiseSuppressor> m_suppressor;
  QObject* m_home;
};

} // namespace

DeviceAudioPort::DeviceAudioPort(std::function<LiveKitEngine*()> engine, QObject* parent,
                                 RoomSounds::Reader readSound) :
    VoiceAudioPort(parent),
    m_engine(std::move(engine)), m_readSound(std::move(readSound)) {}

VoiceAudio* DeviceAudioPort::audio() {
  if (m_audio)
    return m_audio.get();
  m_audio = std::make_unique<VoiceAudio>(m_engine ? m_engine() : nullptr);
  m_audio->setOutputDevice(m_outputDevice.value_or(QString()));
  m_audio->setOutputVolume(m_outputVolume);
  connect(m_audio.get(), &VoiceAudio::captureStarted, this, &VoiceAudioPort::captureStarted);
  connect(m_audio.get(), &VoiceAudio::captureFailed, this, &VoiceAudioPort::captureFailed);
  connect(m_audio.get(), &VoiceAudio::voiceActivity, this, &VoiceAudioPort::voiceActivity);
  connect(m_audio.get(), &VoiceAudio::playbackFailed, this,
          [](const QString& error) { qWarning().noquote() << "[voice] playback failed:" << error; });
  return m_audio.get();
}

DeviceAudioPort::~DeviceAudioPort() {
  if (m_room)
    m_room->setRemoteAudioSink(nullptr);
}

void DeviceAudioPort::startCapture(const CaptureRequest& request) {
  CaptureSettings settings;
  settings.deviceId = request.deviceId.value_or(QString());
  settings.echoCancellation = request.echoCancellation;
  settings.autoGainControl = request.autoGainControl;
  settings.inputGainPercent = request.inputGainPercent;
  audio()->startCapture(settings);
}

void DeviceAudioPort::stopCapture() {
  if (m_audio)
    m_audio->stopCapture();
}

bool DeviceAudioPort::isCapturing() const {
  return m_audio && m_audio->isCapturing();
}

void DeviceAudioPort::attachRoom(MediaRoom* room) {
  if (m_room && m_room != room)
    m_room->setRemoteAudioSink(nullptr);
  m_room = room;
  if (!room) {
    if (m_audio) {
      m_audio->setMicrophoneTarget(nullptr);
      m_audio->stopPlayback();
    }
    return;
  }
  room->setRemoteAudioSink(audio()->remoteSink());
  m_audio->setMicrophoneTarget(room->microphoneSink());
  m_audio->startPlayback();
}

bool DeviceAudioPort::setNoiseSuppression(bool enabled) {
  if (!enabled) {
    if (m_denoising && m_audio)
      m_audio->setMicrophoneStage(nullptr);
    m_denoising = false;
    return false;
  }
  if (m_denoising)
    return true;
  std::shared_ptr<NoiseSuppressor> suppressor = NoiseSuppressor::create();
  if (suppressor->isBypassed())
    return false; // the warning is logged; the raw microphone flows
  audio()->setMicrophoneStage(std::make_shared<SuppressorStage>(std::move(suppressor), this));
  m_denoising = true;
  return true;
}

void DeviceAudioPort::startSpeakingMonitor(const QString& key) {
  m_monitors.insert(key);
  audio()->startSpeakingMonitor(key);
}

void DeviceAudioPort::stopSpeakingMonitor(const QString& key) {
  if (m_monitors.remove(key) && m_audio)
    m_audio->stopSpeakingMonitor(key);
}

void DeviceAudioPort::stopAllSpeakingMonitors() {
  const QSet<QString> monitors = std::exchange(m_monitors, {});
  for (const QString& key : monitors)
    if (m_audio)
      m_audio->stopSpeakingMonitor(key);
}

void DeviceAudioPort::setOutput(const std::optional<QString>& deviceId, int volumePercent) {
  m_outputDevice = deviceId;
  m_outputVolume = volumePercent;
  if (!m_audio)
    return;
  m_audio->setOutputDevice(deviceId.value_or(QString()));
  m_audio->setOutputVolume(volumePercent);
}

void DeviceAudioPort::preloadRoomSounds() {
  if (!m_sounds.isLoaded())
    m_sounds.load(m_readSound);
}

void DeviceAudioPort::playRoomSound(RoomSound sound, int volumePercent) {
  preloadRoomSounds();
  RoomSounds::Samples samples = m_sounds.samples(sound);
  if (!samples)
    return; // left out at loading, which said why
  audio()->playSound(std::move(samples), float(std::clamp(volumePercent, 0, 100)) / 100.0f);
}

} // namespace murmela::voice
