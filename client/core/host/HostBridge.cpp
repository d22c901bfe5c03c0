#include "HostBridge.h"

namespace murmela {

HostBridge::~HostBridge() = default;

} // namespace murmela
