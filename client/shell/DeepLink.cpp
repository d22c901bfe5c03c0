/*
 * Turns link text into the codes it carries: one link is matched strictly by scheme and host, and
 * a list is scanned in order until a link gives a code. Nothing is kept between calls.
 */
#include "DeepLink.h"

#include <QUrl>
#include <QUrlQuery>

namespace murmela {

namespace {
std::optional<QString> code(const QString& value) {
  const QString trimmed = value.trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}
} // namespace

DeepLinkCodes parseDeepLink(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("murmela"))
    return {};
  const QString host = url.host();
  if (host == QLatin1String("auth")) {
    const QUrlQuery query(url);
    return {code(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)),
            code(query.queryItemValue(QStringLiteral("invite"), QUrl::FullyDecoded))};
  }
  if (host == QLatin1String("invite")) {
    QString path = url.path(QUrl::FullyDecoded);
    while (path.startsWith(QLatin1Char('/')))
      path.remove(0, 1);
    return {std::nullopt, code(path)};
  }
  return {};
}

DeepLinkCodes parseDeepLinks(const QStringList& links) {
  for (const QString& link : links) {
    const DeepLinkCodes codes = parseDeepLink(link);
    if (!codes.isEmpty())
      return codes;
  }
  return {};
}

} // namespace murmela
