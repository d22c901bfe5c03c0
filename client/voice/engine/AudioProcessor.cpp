/*
 * Wraps the engine's audio processing module behind a handle. create asks the engine for a module
 * with the chosen settings and hands its handle to a new processor; capture and playback frames
 * then share one routine that differs only in the request it fills. Errors come in two forms, a
 * request that got no response and a response that carries an error text, and both end as false
 * with a reason. The engine is held by plain pointer and must outlive the processor.
 */
#include "AudioProcessor.h"

#include "LiveKitEngine.h"
#include "ScratchCall.h"
#include "livekit_ffi.pb.h"

namespace murmela::voice {

namespace proto = livekit::proto;

namespace {

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(QString* error, const QString& reason) {
  if (error)
    *error = reason;
  return false;
}

} // namespace

std::unique_ptr<AudioProcessor> AudioProcessor::create(LiveKitEngine* engine, const Settings& settings,
                                                       QString* error) {
  if (!engine || !engine->isAvailable()) {
    fail(error, engine ? engine->loadError() : QStringLiteral("The LiveKit engine is not running"));
    return nullptr;
  }
  proto::FfiRequest request;
  auto* apm = request.mutable_new_apm();
  apm->set_echo_canceller_enabled(settings.echoCancellation);
  apm->set_noise_suppression_enabled(settings.noiseSuppression);
  apm->set_gain_controller_enabled(settings.autoGainControl);
  apm->set_high_pass_filter_enabled(settings.highPassFilter);
  const auto response = engine->request(request, error);
  // A handle id of 0 counts as no processor, even in a response of the right kind.
  if (!response || !response->has_new_apm() || response->new_apm().apm().handle().id() == 0) {
    // Without a response the reason is left to the engine's request, which was given error too.
    if (response)
      fail(error, QStringLiteral("The LiveKit engine gave no audio processor"));
    return nullptr;
  }
  FfiHandle handle(response->new_apm().apm().handle().id());
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<AudioProcessor>(new AudioProcessor(engine, std::move(handle), settings));
}

AudioProcessor::AudioProcessor(LiveKitEngine* engine, FfiHandle handle, const Settings& settings) :
    m_engine(engine), m_handle(std::move(handle)), m_settings(settings) {}

bool AudioProcessor::processCapture(AudioFrame& frame, QString* error) {
  return process(frame, true, error);
}

bool AudioProcessor::processPlayback(AudioFrame& frame, QString* error) {
  return process(frame, false, error);
}

// For 48 kHz stereo a frame has 480 samples per channel, 960 in all. The last check is needed
// because samplesPerChannel rounds down: 961 samples would also give 480 per channel.
bool AudioProcessor::process(AudioFrame& frame, bool capture, QString* error) {
  // The module works on exactly 10 ms per call.
  if (frame.channels < 1 || frame.sampleRate <= 0 || frame.sampleRate % 100 != 0 ||
      frame.samplesPerChannel() != frame.sampleRate / 100 ||
      int(frame.samples.size()) != frame.samplesPerChannel() * frame.channels)
    return fail(error, QStringLiteral("The audio processor takes frames of 10 ms"));

  // Once per 10 ms on the audio thread: built and answered in the thread's scratch memory.
  ScratchCall call;
  proto::FfiRequest& request = call.request();
  // One generic lambda serves two message types with the same setters. The engine gets the address
  // of the samples and changes them there, so the vector must not be resized before the call
  // returns. The size is in bytes: 480 samples are 960.
  const auto fill = [&](auto* stream) {
    stream->set_apm_handle(m_handle.id());
    stream->set_data_ptr(reinterpret_cast<uint64_t>(frame.samples.data()));
    stream->set_size(uint32_t(frame.samples.size() * sizeof(int16_t)));
    stream->set_sample_rate(uint32_t(frame.sampleRate));
    stream->set_num_channels(uint32_t(frame.channels));
  };
  if (capture)
    fill(request.mutable_apm_process_stream());
  else
    fill(request.mutable_apm_process_reverse_stream());
  const auto* response = call.send(*m_engine, error);
  if (!response)
    return false;
  // Refers into the response, so it is read while call is still in scope.
  const std::string& refused =
      capture ? response->apm_process_stream().error() : response->apm_process_reverse_stream().error();
  if (!refused.empty())
    return fail(error, QString::fromStdString(refused));
  return true;
}

bool AudioProcessor::setStreamDelay(int milliseconds, QString* error) {
  proto::FfiRequest request;
  request.mutable_apm_set_stream_delay()->set_apm_handle(m_handle.id());
  request.mutable_apm_set_stream_delay()->set_delay_ms(milliseconds);
  const auto response = m_engine->request(request, error);
  if (!response)
    return false;
  if (!response->apm_set_stream_delay().error().empty())
    return fail(error, QString::fromStdString(response->apm_set_stream_delay().error()));
  return true;
}

} // namespace murmela::voice
