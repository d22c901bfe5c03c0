/*
 * Pulls a title, description, site name and image link out of HTML with regular expressions
 * instead of a full parser. Meta tags from the head are gathered into a map under lower-case keys,
 * with entities already decoded. Each field then takes the first non-empty value from its list of
 * keys, and the text lengths are capped last.
 */
#include "HtmlMeta.h"

#include <QHash>
#include <QRegularExpression>

namespace murmela::service {

namespace {

// Works in a single pass and does not scan replacements again, so "&amp;lt;" becomes "&lt;" and
// not "<". Runs of whitespace collapse to one space at the end.
QString decodeEntities(QString s) {
  static const QRegularExpression entity(QStringLiteral("&(#x?[0-9a-fA-F]+|[a-zA-Z]+);"));
  static const QHash<QString, QString> named{{"amp", "&"},  {"lt", "<"},
                                             {"gt", ">"},   {"quot", "\""},
                                             {"apos", "'"}, {"nbsp", QStringLiteral("\u00a0")},
                                             {"#39", "'"}};
  QString out;
  qsizetype last = 0;
  for (auto it = entity.globalMatch(s); it.hasNext();) {
    const auto m = it.next();
    out += s.mid(last, m.capturedStart() - last);
    const QString body = m.captured(1);
    // Starts as the entity's own text, so an unknown or rejected one stays in the output as
    // written.
    QString replacement = m.captured(0);
    if (named.contains(body)) {
      replacement = named.value(body);
    } else if (body.startsWith(QLatin1Char('#'))) {
      bool ok = false;
      // "#x41" is read as hex 41 and "#65" as decimal 65, both giving "A". Control characters and
      // surrogates are not printable, so "&#10;" stays as it is.
      const uint code = body.at(1).toLower() == QLatin1Char('x') ? body.mid(2).toUInt(&ok, 16)
                                                                 : body.mid(1).toUInt(&ok, 10);
      if (ok && code > 0 && code <= 0x10FFFF && QChar::isPrint(char32_t(code)))
        replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    }
    out += replacement;
    last = m.capturedEnd();
  }
  out += s.mid(last);
  return out.simplified();
}

QHash<QString, QString> attributes(const QString& tag) {
  static const QRegularExpression attr(
      QStringLiteral("([a-zA-Z:_-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
  QHash<QString, QString> out;
  for (auto it = attr.globalMatch(tag); it.hasNext();) {
    const auto m = it.next();
    // The groups stand for double-quoted, single-quoted and bare values; a group that took no part
    // in the match is null.
    const QString value = !m.captured(2).isNull()   ? m.captured(2)
                          : !m.captured(3).isNull() ? m.captured(3)
                                                    : m.captured(4);
    out.insert(m.captured(1).toLower(), value);
  }
  return out;
}

} // namespace

PageMeta readPageMeta(const QByteArray& html, const QUrl& pageUrl) {
  QString text = QString::fromUtf8(html);
  // Without a closing head tag the whole text is searched.
  const qsizetype headEnd = text.indexOf(QLatin1String("</head"), 0, Qt::CaseInsensitive);
  if (headEnd > 0)
    text.truncate(headEnd);
  QHash<QString, QString> meta;
  static const QRegularExpression metaTag(QStringLiteral("<meta\\b[^>]*>"),
                                          QRegularExpression::CaseInsensitiveOption);
  for (auto it = metaTag.globalMatch(text); it.hasNext();) {
    const auto a = attributes(it.next().captured(0));
    // The first tag with a given key wins, even if its content is empty; the lookup below then
    // moves on to the next key.
    const QString key = (a.contains("property") ? a.value("property") : a.value("name")).toLower();
    if (!key.isEmpty() && a.contains("content") && !meta.contains(key))
      meta.insert(key, decodeEntities(a.value("content")));
  }
  const auto first = [&](std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      if (!meta.value(k).isEmpty())
        return meta.value(k);
    return QString();
  };
  PageMeta m;
  m.siteName = first({"og:site_name"});
  m.title = first({"og:title", "twitter:title"});
  if (m.title.isEmpty()) {
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([^<]*)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    m.title = decodeEntities(title.match(text).captured(1));
  }
  m.description = first({"og:description", "twitter:description", "description"});
  const QString image = first({"og:image", "og:image:url", "twitter:image"});
  if (!image.isEmpty()) {
    const QUrl resolved = pageUrl.resolved(QUrl(image));
    if (resolved.isValid() &&
        (resolved.scheme() == QLatin1String("http") || resolved.scheme() == QLatin1String("https")))
      m.imageUrl = resolved.toString(QUrl::FullyEncoded);
  }
  m.title = m.title.left(300);
  m.description = m.description.left(1000);
  m.siteName = m.siteName.left(200);
  return m;
}

} // namespace murmela::service
