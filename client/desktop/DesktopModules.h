#pragma once

namespace murmela {

class ClientContext;

// Builds the desktop layer's modules (external links, attachment saving) into a context, once; later
// calls find them there. The client layer installs them at start; the QML singletons and the screens
// that need them install them on first use, so a context built bare (tests, tools) works as well.
void installDesktopModules(ClientContext& context);

} // namespace murmela
