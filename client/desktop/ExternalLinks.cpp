/*
 * Decides whether a link is a web address and gets its host for display, with the same trimmed,
 * tolerant parsing for both.
 */
#include "ExternalLinks.h"

#include <QUrl>

namespace murmela {

namespace {
QUrl parse(const QString& text) {
  return QUrl(text.trimmed(), QUrl::TolerantMode);
}
} // namespace

bool isWebUrl(const QString& text) {
  const QUrl url = parse(text);
  if (!url.isValid() || url.isRelative())
    return false;
  const QString scheme = url.scheme();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString linkHost(const QString& text) {
  const QUrl url = parse(text);
  if (!url.isValid() || url.isRelative())
    return {};
  QString host = url.host(QUrl::FullyEncoded);
  if (host.isNull())
    host = QLatin1String(""); // parses, but names no host
  if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    host.remove(0, 4);
  return host;
}

} // namespace murmela
