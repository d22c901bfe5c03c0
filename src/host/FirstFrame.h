#pragma once

class QQuickWindow;

namespace murmela::host {

// With MURMELA_EXIT_AFTER_FIRST_FRAME set, prints the first-frame line with the peak resident size once
// the window has drawn, then exits; the start-up benchmark times that line.
void exitAfterFirstFrameWhenAsked(QQuickWindow& window);

// The process's peak resident size in KiB, or -1 when the system does not say.
long peakResidentKiB();

} // namespace murmela::host
