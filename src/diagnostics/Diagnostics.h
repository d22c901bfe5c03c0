#pragma once

#include <QString>

namespace murmela::host {
class HostRuntime;
}

namespace murmela::diagnostics {

// Environment-driven checks for benchmarks and reviews, on top of the host's first-frame line:
//  MURMELA_EXIT_WHEN_WORKSPACE_READY=1  prints when the signed-in workspace is interactive (start
//                                    done, hub connected, a channel on stage), then exits;
//  MURMELA_SCREENSHOT=FILE.png       saves the window once it has drawn, then exits;
//  MURMELA_SCREENSHOT_STATE=NAME     prepares a named state of the client before the screenshot
//                                    (see ScreenshotStates.h).
// Fails when a requested state is unknown.
bool installDiagnostics(host::HostRuntime& host, QString* error);

} // namespace murmela::diagnostics
