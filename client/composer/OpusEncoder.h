#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace murmela::composer {

// Opus through the system's libopus, loaded at run time: 48 kHz mono, 20 ms frames of 960 samples.
// Without the library there is no voice message format.
class OpusEncoder {
public:
  static constexpr int sampleRate = 48000;
  static constexpr int frameSamples = 960;

  // Null when the library or an encoder is not available.
  static std::unique_ptr<OpusEncoder> create();
  static bool available();
  ~OpusEncoder();

  // One frame of frameSamples samples; an empty packet on failure.
  QByteArray encode(const qint16* frame);
  // Samples the decoder drops at the start.
  int preSkip() const { return m_preSkip; }

  struct Api;

private:
  OpusEncoder(const Api* api, void* state, int preSkip) : m_api(api), m_state(state), m_preSkip(preSkip) {}
  const Api* m_api;
  void* m_state;
  int m_preSkip;
};

} // namespace murmela::composer
