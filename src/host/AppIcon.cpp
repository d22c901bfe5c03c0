/*
 * Decodes the embedded 32 px image once and builds the application icon around it; if that image
 * cannot be loaded, the icon stays empty and the larger files are not tried.
 */
#include "AppIcon.h"

namespace murmela::host {

QImage applicationIconImage() {
  static const QImage image =
      QImage(QStringLiteral(":/icons/32x32.png")).convertToFormat(QImage::Format_RGBA8888);
  return image;
}

QIcon applicationIcon() {
  QIcon icon;
  const QImage small = applicationIconImage();
  if (small.isNull())
    return icon;
  icon.addPixmap(QPixmap::fromImage(small));
  icon.addFile(QStringLiteral(":/icons/128x128.png"), QSize(128, 128));
  icon.addFile(QStringLiteral(":/icons/128x128@2x.png"), QSize(256, 256));
  return icon;
}

} // namespace murmela::host
