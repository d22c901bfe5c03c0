#pragma once

class QQuickWindow;

namespace murmela {
class ClientContext;
}

namespace murmela::host {

// Environment-driven checks for benchmarks and reviews:
//  MURMELA_EXIT_AFTER_FIRST_FRAME=1  prints the first-frame line with the peak resident size, then exits;
//  MURMELA_EXIT_WHEN_WORKSPACE_READY=1  prints when the signed-in workspace is interactive (start
//                                    done, hub connected, a channel on stage), then exits;
//  MURMELA_SCREENSHOT=FILE.png       saves the window once it has drawn, then exits;
//  MURMELA_SCREENSHOT_STATE=NAME     prepares a named state of the client before the screenshot
//                                    ("workspace" signs in as MURMELA_SCREENSHOT_USER with
//                                    MURMELA_SCREENSHOT_PASSWORD; "sidebar" does the same, collapses
//                                    the category MURMELA_SCREENSHOT_COLLAPSE and fills a voice roster).
// Returns false when a requested state is unknown.
bool installDiagnostics(QQuickWindow& window, ClientContext* context);

long peakResidentKiB();

} // namespace murmela::host
