#include "AvatarColor.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace murmela {

QColor avatarColor(const QString& userId) {
  static const std::array<QColor, 6> palette{QColor(0x4b, 0x8e, 0xff), QColor(0x5a, 0x78, 0xc9),
                                             QColor(0x3f, 0x56, 0x7a), QColor(0x6f, 0x88, 0xc9),
                                             QColor(0x44, 0x62, 0x9d), QColor(0x51, 0x6c, 0xa8)};
  // h = c + (h << 5) - h, where only the shift works on a 32-bit integer: the sum itself is not
  // wrapped, so it is kept in 64 bits.
  std::int64_t h = 0;
  for (const QChar unit : userId) {
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(h));
    const auto shifted = static_cast<std::int32_t>(low << 5);
    h = static_cast<std::int64_t>(unit.unicode()) + shifted - h;
  }
  const std::int64_t magnitude = h < 0 ? -h : h;
  return palette[static_cast<std::size_t>(magnitude % 6)];
}

} // namespace murmela
