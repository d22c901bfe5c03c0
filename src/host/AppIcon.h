#pragma once

#include <QIcon>
#include <QImage>

namespace murmela::host {

// The build's icon set (32, 128 and 256 px).
QIcon applicationIcon();
// The 32 x 32 image decoded to RGBA (4096 bytes): the default window icon and the tray icon.
QImage applicationIconImage();

} // namespace murmela::host
