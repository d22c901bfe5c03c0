/*
 * Forwards calls from the owner's thread to an AudioWorker living on m_thread, by queueing lambdas
 * that run there in the order they were posted. The worker's signals come back to this object's
 * thread, where m_generation and m_capturing are kept, so neither needs a lock. Each start or stop
 * of capture takes a new generation, which lets late answers to earlier requests be told apart.
 * The mixer is shared by both sides.
 */
#include "VoiceAudio.h"

#include "AudioMixer.h"
#include "AudioWorker.h"

#include <QDebug>

namespace murmela::voice {

VoiceAudio::VoiceAudio(LiveKitEngine* engine, QObject* parent) :
    QObject(parent), m_mixer(std::make_shared<AudioMixer>()) {
  m_thread.setObjectName(QStringLiteral("murmela-audio"));
  m_worker = new AudioWorker(engine, m_mixer, this);
  m_worker->moveToThread(&m_thread);
  // With this as the context object, the lambda runs on this object's thread, not on the worker's.
  // An answer counts only for the latest request: after a start (generation 1) and a stop (2), a
  // captureStarted for 1 is dropped and isCapturing() stays false.
  connect(m_worker, &AudioWorker::captureStarted, this, [this](quint64 generation) {
    if (generation != m_generation)
      return;
    m_capturing = true;
    Q_EMIT captureStarted();
  });
  connect(m_worker, &AudioWorker::captureFailed, this, [this](quint64 generation, const QString& error) {
    if (generation != m_generation)
      return;
    m_capturing = false;
    Q_EMIT captureFailed(error);
  });
  connect(m_worker, &AudioWorker::playbackFailed, this, &VoiceAudio::playbackFailed);
  connect(m_worker, &AudioWorker::voiceActivity, this, &VoiceAudio::voiceActivity);
  m_thread.start(QThread::TimeCriticalPriority);
  // Queued before the constructor returns, so init() runs ahead of whatever callers ask for.
  onAudioThread([](AudioWorker* worker) { worker->init(); });
}

// Must not run on the audio thread, where the blocking call would wait for itself. Work queued
// earlier still runs before shutdown().
VoiceAudio::~VoiceAudio() {
  // The devices close on their own thread before it ends.
  QMetaObject::invokeMethod(m_worker, &AudioWorker::shutdown, Qt::BlockingQueuedConnection);
  m_thread.quit();
  m_thread.wait();
  // Deleted only once wait() has returned, when the worker's thread can no longer be running its
  // code.
  delete m_worker;
}

// The work is moved into the queued lambda, so it must own what it uses: captures are by value, as
// the caller's arguments may be gone when it runs. It is mutable so that work can move its
// captures on to the worker.
template <typename F> void VoiceAudio::onAudioThread(F&& work) {
  QMetaObject::invokeMethod(
      m_worker, [worker = m_worker, work = std::forward<F>(work)]() mutable { work(worker); },
      Qt::QueuedConnection);
}

void VoiceAudio::startCapture(const CaptureSettings& settings) {
  const quint64 generation = ++m_generation;
  // False until the worker answers, also when capture was already running and is being reopened.
  m_capturing = false;
  onAudioThread([settings, generation](AudioWorker* worker) { worker->startCapture(settings, generation); });
}

void VoiceAudio::stopCapture() {
  ++m_generation;
  m_capturing = false;
  onAudioThread([](AudioWorker* worker) { worker->stopCapture(); });
}

void VoiceAudio::setMicrophoneTarget(std::shared_ptr<MicrophoneSink> target) {
  onAudioThread([target = std::move(target)](AudioWorker* worker) mutable {
    worker->setMicrophoneTarget(std::move(target));
  });
}

void VoiceAudio::setMicrophoneStage(std::shared_ptr<MicrophoneStage> stage) {
  onAudioThread([stage = std::move(stage)](AudioWorker* worker) mutable {
    worker->setMicrophoneStage(std::move(stage));
  });
}

std::shared_ptr<RemoteAudioSink> VoiceAudio::remoteSink() const {
  return m_mixer;
}

void VoiceAudio::startPlayback() {
  onAudioThread([](AudioWorker* worker) { worker->startPlayback(); });
}

void VoiceAudio::stopPlayback() {
  onAudioThread([](AudioWorker* worker) { worker->stopPlayback(); });
}

void VoiceAudio::setOutputDevice(const QString& id) {
  onAudioThread([id](AudioWorker* worker) { worker->setOutputDevice(id); });
}

void VoiceAudio::setOutputVolume(int percent) {
  // Goes straight to the shared mixer instead of through the queue, so it can take effect before
  // work queued earlier.
  m_mixer->setOutputVolume(percent);
}

void VoiceAudio::playSound(std::shared_ptr<const std::vector<int16_t>> samples, float gain) {
  onAudioThread([samples = std::move(samples), gain](AudioWorker* worker) mutable {
    worker->playSound(std::move(samples), gain);
  });
}

void VoiceAudio::startSpeakingMonitor(const QString& key) {
  onAudioThread([key](AudioWorker* worker) {
    if (key.isEmpty())
      worker->setOwnMonitoring(true);
    else
      worker->setRemoteMonitoring(key, true);
  });
}

void VoiceAudio::stopSpeakingMonitor(const QString& key) {
  onAudioThread([key](AudioWorker* worker) {
    if (key.isEmpty())
      worker->setOwnMonitoring(false);
    else
      worker->setRemoteMonitoring(key, false);
  });
}

} // namespace murmela::voice
