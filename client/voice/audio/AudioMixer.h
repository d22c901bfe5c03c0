#pragma once

#include "SpeakingMonitor.h"
#include "voice/engine/AudioSinks.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace murmela::voice {

// What the speakers play: every remote stream, by (identity, source), through a small jitter buffer of
// its own, each with the gain its frames came with and all scaled by the output volume, plus one-shot
// sounds, each at a gain of its own, summed at 48 kHz mono and clamped to 16 bits. Sounds have a
// volume setting of their own, so the output volume leaves them alone.
//
// Frames come in on the engine's threads, mix() runs on the audio thread; both hold the lock only to
// copy samples. Nothing is allocated once the streams exist. Time is the count of samples mixed: a
// stream starts after its prefill, an empty buffer is silence for that stream only (and prefills
// again), and a stream that sent nothing for idleTimeoutSamples is dropped.
class AudioMixer : public RemoteAudioSink {
public:
  struct Options {
    int prefillSamples = 960;   // 20 ms
    int capacitySamples = 9600; // 200 ms; beyond it the oldest samples go
    // A backlog above this (a burst at the start of a call) is cut back to drainToSamples at once, so
    // the delay does not stay at whatever the stream once piled up.
    int drainAboveSamples = 3840;   // 80 ms
    int drainToSamples = 1920;      // 40 ms
    int idleTimeoutSamples = 48000; // 1 s
  };
  static constexpr int kMaxStreams = 16;
  static constexpr int kMaxVoices = 8;
  // Called on the mixing thread when the monitored microphone of identity starts or stops talking.
  using ActivityHandler = std::function<void(const QString& identity, bool active)>;

  AudioMixer();
  explicit AudioMixer(Options options);

  void remoteAudio(const QString& identity, TrackSource source, const AudioFrame& frame, float gain) override;
  // Fills out with count samples of the mix.
  void mix(int16_t* out, int count);

  // 0-100.
  void setOutputVolume(int percent);
  int outputVolume() const { return m_volumePercent.load(); }
  // Each call plays the samples (48 kHz mono) once as a voice of its own, scaled by gain (0 still
  // plays, silently). False when all voices are busy. A voice that ends leaves the mix.
  bool playSound(std::shared_ptr<const std::vector<int16_t>> samples, float gain = 1.0f);
  // Voices still playing.
  int voiceCount() const;
  // Drops every voice, as when no speakers will play them.
  void clearSounds();
  // Samples mixed so far: the speakers' clock.
  int64_t mixedSamples() const;
  void removeStream(const QString& identity, TrackSource source);
  int streamCount() const;

  // Speaking monitors on remote microphones, measured before the gain on what the mix consumes.
  void setActivityHandler(ActivityHandler handler);
  void setMonitored(const QString& identity, bool monitored);

private:
  struct Stream {
    bool used = false;
    QString identity;
    TrackSource source = TrackSource::Unknown;
    std::vector<int16_t> ring;
    int read = 0;
    int size = 0;
    bool primed = false;
    float gain = 1.0f;
    int64_t lastFrameAt = 0;
    bool monitored = false;
    SpeakingMonitor monitor;
  };
  struct Voice {
    std::shared_ptr<const std::vector<int16_t>> samples;
    size_t position = 0;
    float gain = 1.0f;
  };
  struct Change {
    QString identity;
    bool active;
  };
  static constexpr int kChunk = 480;

  Stream* findStream(const QString& identity, TrackSource source);
  // Streams into streams, voices into voices.
  void mixChunk(float* streams, float* voices, int count, std::vector<Change>& changes);
  // Takes up to count samples of the stream into out, silence where it has none.
  void take(Stream& stream, int16_t* out, int count);
  bool isMonitoredIdentity(const QString& identity) const;

  const Options m_options;
  mutable std::mutex m_mutex;
  std::array<Stream, kMaxStreams> m_streams;
  std::array<Voice, kMaxVoices> m_voices;
  std::vector<QString> m_monitored;
  int64_t m_clock = 0;
  std::atomic<int> m_volumePercent{100};
  ActivityHandler m_onActivity;
  // Scratch for mix(), kept to avoid allocating per call.
  std::vector<float> m_sum;
  std::vector<float> m_voiceSum;
  std::vector<int16_t> m_streamSamples;
  std::vector<Change> m_changes;
};

} // namespace murmela::voice
