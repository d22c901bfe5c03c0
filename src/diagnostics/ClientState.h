#pragma once

#include <functional>

namespace murmela {
class ClientContext;
}

namespace murmela::diagnostics {

// A state of the client to wait for. Both parts are handed the context of the client layer that is
// current at that moment, never one kept from before: a reload replaces the layer and its context.
struct ClientState {
  // Runs once for every client layer: the first one and each one a reload builds. May be empty.
  std::function<void(ClientContext* context)> prepare;
  // Asked repeatedly until it holds.
  std::function<bool(ClientContext* context)> ready;
};

} // namespace murmela::diagnostics
