/*
 * Turns an image request into a tinted icon. requestImage splits the id into name and colour and
 * settles the size; render checks the name, rasterises the packed SVG and recolours it. An unknown
 * name ends as a null image and a logged warning.
 */
#include "IconProvider.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace murmela::controls {

namespace {

QString resourcePath(const QString& name) {
  return QStringLiteral(":/murmela/icons/%1.svg").arg(name);
}

// Names are the package's file names; anything else cannot reach outside the icon folder.
bool validName(const QString& name) {
  if (name.isEmpty() || name.size() > 64)
    return false;
  // Dots and slashes fail here, so "../x" never becomes a path.
  for (QChar c : name) {
    if (!(c.isLower() || c.isDigit() || c == u'-'))
      return false;
  }
  return true;
}

} // namespace

IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

bool IconProvider::has(const QString& name) {
  return validName(name) && QFile::exists(resourcePath(name));
}

QImage IconProvider::render(const QString& name, const QColor& color, QSize pixelSize) {
  if (!has(name))
    return {};
  if (!pixelSize.isValid() || pixelSize.isEmpty())
    pixelSize = QSize(defaultSize, defaultSize);
  QImageReader reader(resourcePath(name), "svg");
  // Set before reading, so the vector is drawn at this size, not scaled afterwards.
  reader.setScaledSize(pixelSize);
  QImage image = reader.read();
  if (image.isNull())
    return {};
  // The sources stroke in currentColor (black when rendered): keep their coverage, take the tint.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // Keeps each pixel's alpha and replaces its colour: a half-covered edge becomes half-transparent
  // tint.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), color);
  return image;
}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  const qsizetype slash = id.indexOf(u'/');
  const QString name = slash < 0 ? id : id.left(slash);
  // "send/ff8800" gives the name "send" and "#ff8800".
  const QColor color = slash < 0 ? QColor(Qt::black) : QColor(u'#' + id.mid(slash + 1));
  QSize pixelSize = requestedSize;
  // A missing side copies the other: 0 by 32 becomes 32 by 32.
  if (pixelSize.width() <= 0)
    pixelSize.setWidth(pixelSize.height() > 0 ? pixelSize.height() : defaultSize);
  if (pixelSize.height() <= 0)
    pixelSize.setHeight(pixelSize.width());
  QImage image = render(name, color.isValid() ? color : QColor(Qt::black), pixelSize);
  if (image.isNull())
    qWarning("[controls] no icon named \"%s\"", qPrintable(name));
  if (size)
    *size = image.size();
  return image;
}

} // namespace murmela::controls
