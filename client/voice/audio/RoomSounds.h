#pragma once

#include "WavDecoder.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace murmela::voice {

enum class RoomSound { Join, Leave };

// The join and leave sounds, decoded once into what the mix plays (48 kHz mono) and shared by every
// play of them.
class RoomSounds {
public:
  using Samples = std::shared_ptr<const std::vector<int16_t>>;
  // The file's bytes for an asset path ("/sounds/voice/join.wav"); nothing when it cannot be read.
  using Reader = std::function<std::optional<QByteArray>(const QString& assetPath)>;

  static QString assetPath(RoomSound sound);
  // The copies built into the program.
  static std::optional<QByteArray> readBuiltIn(const QString& assetPath);
  // Channels averaged; null unless the file is at 48 kHz.
  static Samples toMix(const WavSound& sound);

  // Reads and decodes both; a sound that cannot be had is logged and left out, so its plays are dropped.
  void load(const Reader& read);
  bool isLoaded() const { return m_loaded; }
  Samples samples(RoomSound sound) const { return sound == RoomSound::Join ? m_join : m_leave; }

private:
  bool m_loaded = false;
  Samples m_join;
  Samples m_leave;
};

} // namespace murmela::voice
