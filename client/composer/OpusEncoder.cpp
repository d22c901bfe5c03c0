/*
 * Encodes 16-bit mono samples into Opus packets through a libopus found at run time, so the
 * program starts without it. The entry points are resolved once and shared by all encoders, while
 * each encoder owns its own native state. That state carries over from frame to frame, so the
 * frames of one recording must go through one encoder in order.
 */
#include "OpusEncoder.h"

#include <QDebug>
#include <QLibrary>

namespace murmela::composer {

// The few entry points of libopus's stable C interface that we use.
struct OpusEncoder::Api {
  void* (*create)(qint32 rate, int channels, int application, int* error) = nullptr;
  qint32 (*encode)(void* state, const qint16* pcm, int frameSize, unsigned char* out,
                   qint32 maxBytes) = nullptr;
  void (*destroy)(void* state) = nullptr;
  int (*ctl)(void* state, int request, ...) = nullptr;
  bool ok = false;
};

namespace {

constexpr int applicationVoip = 2048;
constexpr int setBitrateRequest = 4002;
constexpr int getLookaheadRequest = 4027;

} // namespace

namespace {

const OpusEncoder::Api* loadApi() {
  // The static is initialised once, so a failed load is also remembered until the program ends.
  // QLibrary's destructor doesn't unload the library, so the pointers outlive the local object.
  static OpusEncoder::Api api = [] {
    OpusEncoder::Api out;
    QLibrary library(QStringLiteral("opus"), 0);
    if (!library.load()) {
      qInfo().noquote() << "[voice] libopus is not available:" << library.errorString();
      return out;
    }
    out.create = reinterpret_cast<decltype(out.create)>(library.resolve("opus_encoder_create"));
    out.encode = reinterpret_cast<decltype(out.encode)>(library.resolve("opus_encode"));
    out.destroy = reinterpret_cast<decltype(out.destroy)>(library.resolve("opus_encoder_destroy"));
    out.ctl = reinterpret_cast<decltype(out.ctl)>(library.resolve("opus_encoder_ctl"));
    // One missing symbol makes the whole library count as unavailable, so callers needn't test
    // single pointers.
    out.ok = out.create && out.encode && out.destroy && out.ctl;
    return out;
  }();
  return api.ok ? &api : nullptr;
}

} // namespace

bool OpusEncoder::available() {
  return loadApi() != nullptr;
}

std::unique_ptr<OpusEncoder> OpusEncoder::create() {
  const Api* api = loadApi();
  if (!api)
    return nullptr;
  int error = 0;
  void* state = api->create(sampleRate, 1, applicationVoip, &error);
  if (!state || error != 0)
    return nullptr;
  // The function is variadic and converts nothing, so the argument must have exactly the 32-bit
  // type libopus reads.
  api->ctl(state, setBitrateRequest, qint32(32000));
  // This value stays in place if the request fails; at 48 kHz, 312 samples are 6.5 ms.
  qint32 lookahead = 312;
  api->ctl(state, getLookaheadRequest, &lookahead);
  return std::unique_ptr<OpusEncoder>(new OpusEncoder(api, state, int(lookahead)));
}

OpusEncoder::~OpusEncoder() {
  m_api->destroy(m_state);
}

QByteArray OpusEncoder::encode(const qint16* frame) {
  // Room well above the need: 20 ms at 32000 bit/s averages 80 bytes.
  QByteArray packet(1500, Qt::Uninitialized);
  const qint32 size = m_api->encode(m_state, frame, frameSamples,
                                    reinterpret_cast<unsigned char*>(packet.data()), packet.size());
  // libopus reports errors as negative numbers, which must not reach `truncate`.
  if (size <= 0)
    return {};
  packet.truncate(size);
  return packet;
}

} // namespace murmela::composer
