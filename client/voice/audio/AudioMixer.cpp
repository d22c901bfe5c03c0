#include "AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace murmela::voice {

AudioMixer::AudioMixer() : AudioMixer(Options{}) {}

AudioMixer::AudioMixer(Options options) : m_options(options) {
  for (auto& stream : m_streams)
    stream.ring.resize(size_t(std::max(m_options.capacitySamples, kChunk)));
  m_monitored.reserve(kMaxStreams);
  m_sum.resize(kChunk);
  m_voiceSum.resize(kChunk);
  m_streamSamples.resize(kChunk);
  m_changes.reserve(kMaxStreams * 2);
}

AudioMixer::Stream* AudioMixer::findStream(const QString& identity, TrackSource source) {
  for (auto& stream : m_streams)
    if (stream.used && stream.source == source && stream.identity == identity)
      return &stream;
  return nullptr;
}

bool AudioMixer::isMonitoredIdentity(const QString& identity) const {
  return std::find(m_monitored.begin(), m_monitored.end(), identity) != m_monitored.end();
}

void AudioMixer::remoteAudio(const QString& identity, TrackSource source, const AudioFrame& frame,
                             float gain) {
  if (frame.sampleRate != AudioFrame::kSampleRate || frame.channels < 1 || frame.samples.empty())
    return;
  std::lock_guard lock(m_mutex);
  Stream* stream = findStream(identity, source);
  if (!stream) {
    const auto free = std::find_if(m_streams.begin(), m_streams.end(), [](const auto& s) { return !s.used; });
    if (free == m_streams.end())
      return;
    stream = &*free;
    stream->used = true;
    stream->identity = identity;
    stream->source = source;
    stream->read = 0;
    stream->size = 0;
    stream->primed = false;
    stream->monitored = source == TrackSource::Microphone && isMonitoredIdentity(identity);
    stream->monitor.reset();
  }
  stream->gain = std::isfinite(gain) ? std::max(0.0f, gain) : 1.0f;
  stream->lastFrameAt = m_clock;
  const int capacity = int(stream->ring.size());
  const int channels = frame.channels;
  const int count = frame.samplesPerChannel();
  for (int i = 0; i < count; ++i) {
    int sample = frame.samples[size_t(i * channels)];
    if (channels > 1) {
      for (int c = 1; c < channels; ++c)
        sample += frame.samples[size_t(i * channels + c)];
      sample /= channels;
    }
    if (stream->size == capacity) {
      // Too far behind: the oldest sample goes so that the delay stays bounded.
      stream->read = (stream->read + 1) % capacity;
      --stream->size;
    }
    stream->ring[size_t((stream->read + stream->size) % capacity)] = int16_t(sample);
    ++stream->size;
  }
}

void AudioMixer::take(Stream& stream, int16_t* out, int count) {
  if (!stream.primed && stream.size >= std::max(1, m_options.prefillSamples))
    stream.primed = true;
  int taken = 0;
  if (stream.primed) {
    const int capacity = int(stream.ring.size());
    if (stream.size > m_options.drainAboveSamples) {
      const int drop = stream.size - std::max(0, m_options.drainToSamples);
      stream.read = (stream.read + drop) % capacity;
      stream.size -= drop;
    }
    taken = std::min(count, stream.size);
    for (int i = 0; i < taken; ++i)
      out[i] = stream.ring[size_t((stream.read + i) % capacity)];
    stream.read = (stream.read + taken) % capacity;
    stream.size -= taken;
    if (stream.size == 0)
      stream.primed = false; // ran dry: wait for a cushion again
  }
  std::fill(out + taken, out + count, int16_t(0));
}

void AudioMixer::mixChunk(float* sum, float* voices, int count, std::vector<Change>& changes) {
  std::fill(sum, sum + count, 0.0f);
  std::fill(voices, voices + count, 0.0f);
  int16_t* samples = m_streamSamples.data();
  for (auto& stream : m_streams) {
    if (!stream.used)
      continue;
    take(stream, samples, count);
    if (stream.monitored && stream.monitor.feed(samples, count))
      changes.push_back({stream.identity, stream.monitor.isActive()});
    if (stream.gain != 0.0f)
      for (int i = 0; i < count; ++i)
        sum[i] += float(samples[i]) * stream.gain;
  }
  for (auto& voice : m_voices) {
    if (!voice.samples)
      continue;
    const auto& pcm = *voice.samples;
    const size_t n = std::min(size_t(count), pcm.size() - voice.position);
    for (size_t i = 0; i < n; ++i)
      voices[i] += float(pcm[voice.position + i]) * voice.gain;
    voice.position += n;
    // The player keeps its own reference, so this is not where the samples are freed.
    if (voice.position >= pcm.size())
      voice.samples.reset();
  }
  m_clock += count;
  for (auto& stream : m_streams) {
    if (stream.used && m_clock - stream.lastFrameAt > m_options.idleTimeoutSamples) {
      stream.used = false;
      if (stream.monitored && stream.monitor.isActive())
        changes.push_back({stream.identity, false});
    }
  }
}

void AudioMixer::mix(int16_t* out, int count) {
  const float volume = float(m_volumePercent.load()) / 100.0f;
  std::unique_lock lock(m_mutex);
  m_changes.clear();
  for (int done = 0; done < count;) {
    const int n = std::min(kChunk, count - done);
    mixChunk(m_sum.data(), m_voiceSum.data(), n, m_changes);
    for (int i = 0; i < n; ++i)
      out[done + i] = int16_t(
          std::clamp(std::lround(m_sum[size_t(i)] * volume + m_voiceSum[size_t(i)]), -32768L, 32767L));
    done += n;
  }
  if (m_changes.empty() || !m_onActivity)
    return;
  // Told outside the lock; changes are rare, so copying them out costs little.
  const auto changes = m_changes;
  const ActivityHandler handler = m_onActivity;
  lock.unlock();
  for (const auto& change : changes)
    handler(change.identity, change.active);
}

void AudioMixer::setOutputVolume(int percent) {
  m_volumePercent = std::clamp(percent, 0, 100);
}

bool AudioMixer::playSound(std::shared_ptr<const std::vector<int16_t>> samples, float gain) {
  if (!samples || samples->empty())
    return false;
  std::lock_guard lock(m_mutex);
  for (auto& voice : m_voices) {
    if (!voice.samples) {
      voice.samples = std::move(samples);
      voice.position = 0;
      voice.gain = std::isfinite(gain) ? std::max(0.0f, gain) : 1.0f;
      return true;
    }
  }
  return false;
}

int AudioMixer::voiceCount() const {
  std::lock_guard lock(m_mutex);
  return int(
      std::count_if(m_voices.begin(), m_voices.end(), [](const auto& v) { return v.samples != nullptr; }));
}

void AudioMixer::clearSounds() {
  std::lock_guard lock(m_mutex);
  for (auto& voice : m_voices)
    voice.samples.reset();
}

int64_t AudioMixer::mixedSamples() const {
  std::lock_guard lock(m_mutex);
  return m_clock;
}

void AudioMixer::removeStream(const QString& identity, TrackSource source) {
  bool wasActive = false;
  QString gone;
  ActivityHandler handler;
  {
    std::lock_guard lock(m_mutex);
    if (Stream* stream = findStream(identity, source)) {
      stream->used = false;
      wasActive = stream->monitored && stream->monitor.isActive();
      gone = stream->identity;
      handler = m_onActivity;
    }
  }
  if (wasActive && handler)
    handler(gone, false);
}

int AudioMixer::streamCount() const {
  std::lock_guard lock(m_mutex);
  return int(std::count_if(m_streams.begin(), m_streams.end(), [](const auto& s) { return s.used; }));
}

void AudioMixer::setActivityHandler(ActivityHandler handler) {
  std::lock_guard lock(m_mutex);
  m_onActivity = std::move(handler);
}

void AudioMixer::setMonitored(const QString& identity, bool monitored) {
  bool wasActive = false;
  ActivityHandler handler;
  {
    std::lock_guard lock(m_mutex);
    const bool listed = isMonitoredIdentity(identity);
    if (monitored && !listed)
      m_monitored.push_back(identity);
    else if (!monitored && listed)
      std::erase(m_monitored, identity);
    if (Stream* stream = findStream(identity, TrackSource::Microphone)) {
      wasActive = !monitored && stream->monitored && stream->monitor.isActive();
      if (monitored && !stream->monitored)
        stream->monitor.reset();
      stream->monitored = monitored;
    }
    handler = m_onActivity;
  }
  if (wasActive && handler)
    handler(identity, false);
}

} // namespace murmela::voice
