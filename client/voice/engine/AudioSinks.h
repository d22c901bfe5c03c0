#pragma once

#include "AudioFrame.h"

#include <QString>

namespace murmela::voice {

enum class TrackSource { Unknown, Camera, Microphone, ScreenShare, ScreenShareAudio };

// Where a room's remote audio goes, straight from the engine's threads (never the UI thread). The frame
// is as received; gain is the source's playback volume (MediaRoom::setVolume: 1 as sent, 2 doubles, 0
// silences) for the sink to apply, so that a sink can still measure the voice before it. Calls come
// from any thread, may come from several at once, must not block, and must not call back into the room.
class RemoteAudioSink {
public:
  virtual ~RemoteAudioSink() = default;
  virtual void remoteAudio(const QString& identity, TrackSource source, const AudioFrame& frame,
                           float gain) = 0;
};

// The room's microphone as the audio thread sees it: it stays valid after the room goes and then
// refuses every frame.
class MicrophoneSink {
public:
  virtual ~MicrophoneSink() = default;
  // One 10 ms frame of 48 kHz mono into the published microphone; false when it was not taken. Any thread.
  virtual bool pushFrame(const AudioFrame& frame) = 0;
};

} // namespace murmela::voice
