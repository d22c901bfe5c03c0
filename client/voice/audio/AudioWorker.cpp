/*
 * Runs the microphone and the speakers for voice. Captured bytes go from readCaptured() into the
 * pipeline; the sink pulls the mix through a MixerDevice, whose callback passes samples on to the
 * same pipeline for echo cancelling. The open and close methods handle one device each, and a move
 * to another device is a close followed by an open. A non-null m_source or m_sink means that
 * device is on, whereas m_playing means a room wants playback. init() must run first for device
 * changes to be noticed and for speakers opened for a sound alone to stop by themselves.
 */
#include "AudioWorker.h"

#include "AudioMixer.h"
#include "MixerDevice.h"
#include "voice/engine/AudioProcessor.h"
#include "voice/engine/LiveKitEngine.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDebug>
#include <QMediaDevices>
#include <QTimer>

#include <cstring>
#include <utility>

namespace murmela::voice {

namespace {

// Small device buffers keep the delay low; the engine's jitter buffers and ours absorb the rest. Qt 6.4's
// PulseAudio output pulls 20 ms at a time and never starts a buffer it cannot fill that way (30 ms stalls
// after the first pull), so the output keeps three pulls.
constexpr int kCaptureBufferMs = 20;
constexpr int kPlaybackBufferMs = 60;
// Qt 6.4 does not tell when PulseAudio's devices come and go; the lists are looked at this often.
constexpr int kDevicePollMs = 1000;
// Speakers on for sounds alone stop once the mix has had no sound for long enough to play out the
// device's buffer.
constexpr int kSoundTailTickMs = 40;
// (60 + 80 - 1) / 40 gives 3 ticks. The first quiet tick can come right after the last sound
// ended, so only the two full intervals after it count for certain: 80 ms, enough for the 60 ms
// buffer.
constexpr int kSoundTailQuietTicks = (kPlaybackBufferMs + 2 * kSoundTailTickMs - 1) / kSoundTailTickMs;

// Size of 48 kHz mono 16-bit audio: 20 ms is 960 samples, so 1920 bytes. The sample size is
// multiplied in last, so the result is a whole number of samples.
qsizetype bytesFor(int milliseconds) {
  return qsizetype(AudioFrame::kSampleRate) * milliseconds / 1000 * qsizetype(sizeof(int16_t));
}

// The text after the switch also serves a start that gave no device yet reported no error.
QString errorText(QAudio::Error error, const QString& what) {
  switch (error) {
  case QAudio::OpenError:
    return QStringLiteral("The %1 could not be opened (busy or refused)").arg(what);
  case QAudio::IOError:
    return QStringLiteral("The %1 stopped delivering").arg(what);
  case QAudio::UnderrunError:
    return QStringLiteral("The %1 ran dry").arg(what);
  case QAudio::FatalError:
    return QStringLiteral("The %1 failed").arg(what);
  case QAudio::NoError:
    break;
  }
  return QStringLiteral("The %1 could not be started").arg(what);
}

bool listed(const QList<QAudioDevice>& devices, const QByteArray& id) {
  return std::any_of(devices.begin(), devices.end(), [&](const QAudioDevice& d) { return d.id() == id; });
}

} // namespace

// Both monitors end in one signal: an empty key is the own microphone, any other key a remote
// identity.
AudioWorker::AudioWorker(LiveKitEngine* engine, std::shared_ptr<AudioMixer> mixer, QObject* home) :
    m_engine(engine), m_mixer(std::move(mixer)), m_home(home) {
  m_pipeline.setActivityHandler([this](bool active) { Q_EMIT voiceActivity(QString(), active); });
  m_mixer->setActivityHandler(
      [this](const QString& identity, bool active) { Q_EMIT voiceActivity(identity, active); });
}

// The mixer is shared and can outlive this worker, and its handler holds a plain this pointer, so
// the handler has to go first.
AudioWorker::~AudioWorker() {
  m_mixer->setActivityHandler({});
}

// Must run on the thread the worker lives on: the timers become its children and can be started
// only from that thread.
void AudioWorker::init() {
  m_devices = new QMediaDevices(this);
  connect(m_devices, &QMediaDevices::audioInputsChanged, this, &AudioWorker::inputsChanged);
  connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioWorker::outputsChanged);
  m_devicePoll = new QTimer(this);
  // Both slots return at once while the open device is still listed, so a poll without changes
  // does nothing more.
  connect(m_devicePoll, &QTimer::timeout, this, [this] {
    inputsChanged();
    outputsChanged();
  });
  m_devicePoll->start(kDevicePollMs);
  m_soundTail = new QTimer(this);
  m_soundTail->setInterval(kSoundTailTickMs);
  connect(m_soundTail, &QTimer::timeout, this, &AudioWorker::watchSoundTail);
}

// The devices close before the pipeline loses its parts, so no more audio arrives while they are
// let go. The pointers are nulled because playSound() and stopPlayback() test m_soundTail before
// using it.
void AudioWorker::shutdown() {
  closeCapture();
  closePlayback();
  m_pipeline.setProcessor(nullptr);
  m_pipeline.setTarget(nullptr);
  m_pipeline.setStage(nullptr);
  delete m_devicePoll;
  m_devicePoll = nullptr;
  delete m_soundTail;
  m_soundTail = nullptr;
  delete m_devices;
  m_devices = nullptr;
}

QAudioFormat AudioWorker::voiceFormat() {
  QAudioFormat format;
  format.setSampleRate(AudioFrame::kSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

// Device ids are bytes and settings hold text, hence the UTF-8 comparison. The default can itself
// be a null device when the system has none; openCapture() turns that into an error.
QAudioDevice AudioWorker::pickInput(const QString& id) const {
  if (!id.isEmpty())
    for (const auto& device : QMediaDevices::audioInputs())
      if (device.id() == id.toUtf8())
        return device;
  return QMediaDevices::defaultAudioInput();
}

QAudioDevice AudioWorker::pickOutput(const QString& id) const {
  if (!id.isEmpty())
    for (const auto& device : QMediaDevices::audioOutputs())
      if (device.id() == id.toUtf8())
        return device;
  return QMediaDevices::defaultAudioOutput();
}

// The generation comes back in captureStarted and captureFailed, so the receiver can tell which
// start a result belongs to. A processor that cannot be made is only logged; capture then goes on
// without it.
void AudioWorker::startCapture(const CaptureSettings& settings, quint64 generation) {
  closeCapture();
  m_settings = settings;
  m_generation = generation;
  m_pipeline.setInputGain(settings.inputGainPercent);
  m_pipeline.setProcessor(nullptr);
  if ((settings.echoCancellation || settings.autoGainControl) && m_engine && m_engine->isAvailable()) {
    QString error;
    auto processor = AudioProcessor::create(m_engine,
                                            {.echoCancellation = settings.echoCancellation,
                                             .noiseSuppression = false,
                                             .autoGainControl = settings.autoGainControl,
                                             .highPassFilter = true},
                                            &error);
    if (processor) {
      // 60 + 20 = 80 ms, the playback and capture buffers together. It has to follow these
      // constants when they change.
      processor->setStreamDelay(kPlaybackBufferMs + kCaptureBufferMs);
      m_pipeline.setProcessor(std::move(processor));
    } else {
      qWarning().noquote() << "[voice] microphone without echo cancellation:" << error;
    }
  }
  if (!settings.deviceId.isEmpty() && pickInput(settings.deviceId).id() != settings.deviceId.toUtf8())
    qInfo().noquote() << "[voice] microphone" << settings.deviceId << "is not there, using the default";
  QString error;
  // On failure the processor is dropped here because closeCapture() leaves it in place, and it
  // would otherwise go on receiving played frames with no microphone to clean.
  if (!openCapture(pickInput(settings.deviceId), &error)) {
    qWarning().noquote() << "[voice] microphone not started:" << error;
    m_pipeline.setProcessor(nullptr);
    Q_EMIT captureFailed(generation, error);
    return;
  }
  if (m_pipeline.hasProcessor())
    qInfo().noquote() << "[voice] microphone cleaned by the engine's echo canceller and gain control";
  Q_EMIT captureStarted(generation);
}

// Opens one device and leaves nothing half open when it returns false. It emits no signals itself,
// so a move to the default input is not announced as a new start.
bool AudioWorker::openCapture(const QAudioDevice& device, QString* error) {
  if (device.isNull()) {
    *error = QStringLiteral("No microphone is available");
    return false;
  }
  const QAudioFormat format = voiceFormat();
  if (!device.isFormatSupported(format)) {
    *error = QStringLiteral("The microphone \"%1\" does not take 48 kHz mono 16-bit audio")
                 .arg(device.description());
    return false;
  }
  m_source = new QAudioSource(device, format, this);
  // Twice 1920 bytes: room for 40 ms of audio.
  m_source->setBufferSize(bytesFor(kCaptureBufferMs) * 2);
  m_input = m_source->start();
  if (!m_input || m_source->error() != QAudio::NoError) {
    *error = errorText(m_source->error(), QStringLiteral("microphone \"%1\"").arg(device.description()));
    closeCapture();
    return false;
  }
  m_inputId = device.id();
  // A half sample left from the previous device must not be joined to the first byte of this one.
  m_carry = 0;
  m_pipeline.reset();
  // Connected only after the error check, so a failed start is returned to the caller and does not
  // also go through captureLost().
  connect(m_input, &QIODevice::readyRead, this, &AudioWorker::readCaptured);
  connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
    if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
      captureLost(errorText(m_source->error(), QStringLiteral("microphone")));
  });
  qInfo().noquote() << "[voice] microphone started:" << device.description();
  return true;
}

// Keeps the processor and the speaking state, because a move to another device goes through here
// and carries on with both. Does nothing when capture is off.
void AudioWorker::closeCapture() {
  if (!m_source)
    return;
  // Disconnected before stop(), so that stopping on purpose cannot come back as a lost device.
  m_source->disconnect(this);
  if (m_input)
    m_input->disconnect(this);
  m_source->stop();
  delete m_source;
  m_source = nullptr;
  m_input = nullptr;
  m_inputId.clear();
  m_pipeline.reset();
}

// Unlike closeCapture(), this ends capture for good, so the processor goes too and an active
// speaker is reported as silent.
void AudioWorker::stopCapture() {
  if (m_source)
    qInfo().noquote() << "[voice] microphone stopped";
  closeCapture();
  m_pipeline.setProcessor(nullptr);
  m_pipeline.endActivity();
}

// Reads until the device has no more. A read can end in the middle of a sample: after 1921 bytes,
// 960 samples are written and the byte at index 1920 moves to index 0. The next read then starts
// at index 1 and completes that sample.
void AudioWorker::readCaptured() {
  if (!m_input)
    return;
  for (;;) {
    const qint64 n = m_input->read(m_readBuffer.data() + m_carry, qint64(m_readBuffer.size()) - m_carry);
    if (n <= 0)
      break;
    const int bytes = m_carry + int(n);
    m_pipeline.write(reinterpret_cast<const int16_t*>(m_readBuffer.data()), bytes / 2);
    m_carry = bytes % 2;
    if (m_carry)
      m_readBuffer[0] = m_readBuffer[size_t(bytes - 1)];
  }
}

// m_inputId must be compared before closeCapture() clears it. If the default itself was lost it is
// not tried again, and the original reason is reported; otherwise the error of the failed
// reopening replaces it.
void AudioWorker::captureLost(const QString& why) {
  // One move to the default input; when that fails as well, capture has ended.
  const bool wasDefault = m_inputId == QMediaDevices::defaultAudioInput().id();
  qWarning().noquote() << "[voice] microphone lost:" << why;
  closeCapture();
  QString error = why;
  if (!wasDefault && openCapture(QMediaDevices::defaultAudioInput(), &error))
    return;
  m_pipeline.setProcessor(nullptr);
  m_pipeline.endActivity();
  Q_EMIT captureFailed(m_generation, error);
}

// After a failed move m_source is null, so later polls return at once and the failure is reported
// a single time.
void AudioWorker::inputsChanged() {
  if (!m_source || listed(QMediaDevices::audioInputs(), m_inputId))
    return;
  qInfo().noquote() << "[voice] the microphone went away, moving to the default";
  closeCapture();
  QString error;
  if (!openCapture(QMediaDevices::defaultAudioInput(), &error)) {
    m_pipeline.setProcessor(nullptr);
    m_pipeline.endActivity();
    Q_EMIT captureFailed(m_generation, error);
  }
}

void AudioWorker::setMicrophoneTarget(std::shared_ptr<MicrophoneSink> target) {
  m_pipeline.setTarget(std::move(target));
}

void AudioWorker::setMicrophoneStage(std::shared_ptr<MicrophoneStage> stage) {
  // The queued call does nothing itself: it carries the reference to m_home's thread and drops it
  // when the functor is destroyed.
  auto replaced = m_pipeline.setStage(std::move(stage));
  // Let go of the old stage where it was made, not on the audio thread.
  if (replaced)
    QMetaObject::invokeMethod(
        m_home, [replaced = std::move(replaced)] {}, Qt::QueuedConnection);
}

void AudioWorker::setOwnMonitoring(bool on) {
  m_pipeline.setMonitoring(on);
}

void AudioWorker::setRemoteMonitoring(const QString& identity, bool on) {
  m_mixer->setMonitored(identity, on);
}

// With the speakers already on for a sound, setting m_playing is enough: watchSoundTail() sees it
// at its next tick and stops its timer instead of the speakers.
void AudioWorker::startPlayback() {
  if (m_playing)
    return;
  m_playing = true;
  if (m_sink)
    return; // already on for a sound
  QString error;
  if (!openPlayback(pickOutput(m_outputChoice), &error)) {
    m_playing = false;
    playbackEnded();
    qWarning().noquote() << "[voice] speakers not started:" << error;
    Q_EMIT playbackFailed(error);
  }
}

// m_playing is cleared even when the speakers stay on; from then on watchSoundTail() decides when
// they close.
void AudioWorker::stopPlayback() {
  m_playing = false;
  if (m_sink && m_mixer->voiceCount() > 0) {
    // A leave sound is played right before the room goes: it is heard to its end.
    m_quietTicks = 0;
    if (m_soundTail)
      m_soundTail->start();
    return;
  }
  closePlayback();
  playbackEnded();
}

// The sound enters the mix before the speakers open, so the first pull can already contain it. If
// they cannot open, playbackEnded() takes it out again.
void AudioWorker::playSound(std::shared_ptr<const std::vector<int16_t>> samples, float gain) {
  if (!m_mixer->playSound(std::move(samples), gain)) {
    qInfo().noquote() << "[voice] a sound was skipped: every voice of the mix is playing";
    return;
  }
  if (m_playing)
    return;
  // A tail that was about to run out starts counting anew for this sound.
  m_quietTicks = 0;
  if (!m_sink) {
    QString error;
    if (!openPlayback(pickOutput(m_outputChoice), &error)) {
      qInfo().noquote() << "[voice] a sound was dropped:" << error;
      playbackEnded();
      return;
    }
  }
  if (m_soundTail)
    m_soundTail->start();
}

void AudioWorker::watchSoundTail() {
  if (m_playing || !m_sink) {
    m_soundTail->stop();
    return;
  }
  if (m_mixer->voiceCount() > 0) {
    m_quietTicks = 0;
    return;
  }
  // The first two quiet ticks only count; the third closes the speakers. A new sound in between
  // sets the count back to zero.
  if (++m_quietTicks < kSoundTailQuietTicks)
    return;
  m_soundTail->stop();
  closePlayback();
}

// Does nothing while a sink is open, since its sounds are still being heard.
void AudioWorker::playbackEnded() {
  if (!m_sink)
    m_mixer->clearSounds();
}

// The choice is stored even when nothing changes now. Speakers on for sounds alone finish on their
// current device, and the next open uses the new one. Resolved devices are compared, so an
// unlisted id that falls back to the default already in use causes no restart.
void AudioWorker::setOutputDevice(const QString& id) {
  m_outputChoice = id;
  if (!m_playing || pickOutput(id).id() == m_outputId)
    return;
  closePlayback();
  QString error;
  if (!openPlayback(pickOutput(id), &error)) {
    m_playing = false;
    playbackEnded();
    Q_EMIT playbackFailed(error);
  }
}

bool AudioWorker::openPlayback(const QAudioDevice& device, QString* error) {
  if (device.isNull()) {
    *error = QStringLiteral("No speakers are available");
    return false;
  }
  const QAudioFormat format = voiceFormat();
  if (!device.isFormatSupported(format)) {
    *error =
        QStringLiteral("The speakers \"%1\" do not take 48 kHz mono 16-bit audio").arg(device.description());
    return false;
  }
  m_mixerDevice = new MixerDevice(
      m_mixer, [this](const int16_t* samples, int count) { m_pipeline.played(samples, count); }, this);
  // Unbuffered: QIODevice's own read-ahead would add its 16 KiB to the delay.
  m_mixerDevice->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  m_sink = new QAudioSink(device, format, this);
  // The size must be set before start(); later it has no effect.
  m_sink->setBufferSize(bytesFor(kPlaybackBufferMs));
  m_sink->start(m_mixerDevice);
  connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    if (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError)
      playbackLost(errorText(m_sink->error(), QStringLiteral("speakers")));
  });
  // The state handler was connected after start(), so a start that failed at once is caught here.
  // closePlayback() also removes the mixer device made above.
  if (m_sink->error() != QAudio::NoError) {
    *error = errorText(m_sink->error(), QStringLiteral("speakers \"%1\"").arg(device.description()));
    closePlayback();
    return false;
  }
  // The device really in use, which differs from m_outputChoice after a fallback to the default.
  m_outputId = device.id();
  qInfo().noquote() << "[voice] speakers started:" << device.description();
  return true;
}

// The sink goes before the mixer device it pulls from. m_playing and the sounds in the mix are
// left alone, so a move to another device continues them.
void AudioWorker::closePlayback() {
  if (m_sink) {
    m_sink->disconnect(this);
    m_sink->stop();
    delete m_sink;
    m_sink = nullptr;
  }
  delete m_mixerDevice;
  m_mixerDevice = nullptr;
  m_outputId.clear();
}

void AudioWorker::playbackLost(const QString& why) {
  // One move to the default output; when that fails as well, playback has ended.
  const bool wasDefault = m_outputId == QMediaDevices::defaultAudioOutput().id();
  qWarning().noquote() << "[voice] speakers lost:" << why;
  closePlayback();
  QString error = why;
  if (!wasDefault && openPlayback(QMediaDevices::defaultAudioOutput(), &error))
    return;
  // A failure is reported only when a room wanted playback; speakers lost while on for a sound
  // alone just drop that sound.
  const bool wanted = std::exchange(m_playing, false);
  playbackEnded();
  if (wanted)
    Q_EMIT playbackFailed(error);
}

// m_playing stays as it is when the move succeeds, so a sound tail in progress goes on at the new
// device.
void AudioWorker::outputsChanged() {
  if (!m_sink || listed(QMediaDevices::audioOutputs(), m_outputId))
    return;
  qInfo().noquote() << "[voice] the speakers went away, moving to the default";
  closePlayback();
  QString error;
  if (!openPlayback(QMediaDevices::defaultAudioOutput(), &error)) {
    const bool wanted = std::exchange(m_playing, false);
    playbackEnded();
    if (wanted)
      Q_EMIT playbackFailed(error);
  }
}

} // namespace murmela::voice
