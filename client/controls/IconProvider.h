#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace murmela::controls {

// Draws the packed icons for `image://icon/<name>/<colour>` (colour as hex without '#', alpha first when
// present). Each icon is rendered from its vector source at the requested pixel size, so it stays sharp at
// every scale, and tinted in one pass; the image cache shares equal requests between items.
class IconProvider : public QQuickImageProvider {
public:
  static constexpr int defaultSize = 24;

  IconProvider();
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  // A null image when the name is not packed.
  static QImage render(const QString& name, const QColor& color, QSize pixelSize);
  static bool has(const QString& name);
};

} // namespace murmela::controls
