#pragma once

#include <QString>

#include <functional>

namespace murmela::host {

class HostRuntime;

// Called once the window, the tray and the client layer stand, before the event loop; false (with the
// reason) ends the start. The shipped program passes none.
using StartHook = std::function<bool(HostRuntime& host, QString* error)>;

// The process: returns only when the application exits.
int run(int argc, char** argv, const StartHook& hook = {});

} // namespace murmela::host
