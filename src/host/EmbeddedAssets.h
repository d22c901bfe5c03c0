#pragma once

#include <cstddef>

namespace murmela::host {

// One file of the table generated at build time: brotli-compressed bytes keyed by absolute path.
struct EmbeddedAsset {
  const char* path;
  const unsigned char* data;
  std::size_t compressedSize;
  std::size_t size;
};

extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

} // namespace murmela::host
