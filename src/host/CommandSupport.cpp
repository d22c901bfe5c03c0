/*
 * Checks the input of native commands before they act on it: media types, typed JSON arguments and
 * web addresses. The CommandArgs readers return nothing for a bad argument and record a message in
 * the object, so a caller can read several arguments and then look at error() once. The media type
 * check is a small scanner whose helpers take a position and return the next one.
 */
#include "CommandSupport.h"

#include <cmath>

namespace murmela::host {

namespace {

bool isTokenChar(QChar c) {
  // Limits tokens to printable ASCII first, because isLetterOrNumber() below would also accept
  // letters such as "é".
  if (c.unicode() > 0x7e || c.unicode() <= 0x20)
    return false;
  return c.isLetterOrNumber() || QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

// Returns `from` itself when no token starts there, which is how the callers detect an empty type,
// name or value.
qsizetype tokenEnd(const QString& text, qsizetype from) {
  while (from < text.size() && isTokenChar(text.at(from)))
    ++from;
  return from;
}

qsizetype skipSpaces(const QString& text, qsizetype from) {
  while (from < text.size() && (text.at(from) == u' ' || text.at(from) == u'\t'))
    ++from;
  return from;
}

} // namespace

// type "/" subtype, then any number of ";" name "=" (token or quoted string), as HTTP writes media types.
bool isValidMediaType(const QString& text) {
  qsizetype at = tokenEnd(text, 0);
  if (at == 0 || at >= text.size() || text.at(at) != u'/')
    return false;
  const qsizetype subtypeStart = at + 1;
  at = tokenEnd(text, subtypeStart);
  if (at == subtypeStart)
    return false;
  // Each pass consumes one parameter. In "text/plain; charset=utf-8" the subtype ends at 10, the
  // name runs from 12 to the "=" at 19, and the value ends at 25, the text's size, so the next
  // pass returns true.
  while (true) {
    at = skipSpaces(text, at);
    if (at == text.size())
      return true;
    if (text.at(at) != u';')
      return false;
    at = skipSpaces(text, at + 1);
    // A name must follow each ";", so "text/plain;" is refused.
    const qsizetype nameEnd = tokenEnd(text, at);
    if (nameEnd == at || nameEnd >= text.size() || text.at(nameEnd) != u'=')
      return false;
    at = nameEnd + 1;
    if (at < text.size() && text.at(at) == u'"') {
      ++at;
      while (at < text.size() && text.at(at) != u'"') {
        const QChar c = text.at(at);
        // Steps onto the escaped character so that the increment below passes it; an escaped quote
        // therefore does not end the string.
        if (c == u'\\')
          ++at;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
          return false;
        ++at;
      }
      // Must be >=, not ==: a backslash as the last character moves the position one past the
      // size.
      if (at >= text.size())
        return false;
      ++at;
    } else {
      const qsizetype valueEnd = tokenEnd(text, at);
      if (valueEnd == at)
        return false;
      at = valueEnd;
    }
  }
}

void CommandArgs::refuse(const QString& name, const QString& expected) {
  // The first refusal is kept, so error() names the earliest bad argument read.
  if (m_error.isEmpty())
    m_error =
        QStringLiteral("invalid args `%1` for command `%2`: expected %3").arg(name, m_command, expected);
}

std::optional<QString> CommandArgs::string(const QString& name) {
  const QJsonValue value = m_args.value(name);
  if (!value.isString()) {
    refuse(name, QStringLiteral("a string"));
    return std::nullopt;
  }
  return value.toString();
}

std::optional<QJsonObject> CommandArgs::stringMap(const QString& name) {
  const QJsonValue value = m_args.value(name);
  if (!value.isObject()) {
    refuse(name, QStringLiteral("an object of strings"));
    return std::nullopt;
  }
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!it.value().isString()) {
      refuse(name, QStringLiteral("an object of strings"));
      return std::nullopt;
    }
  }
  return object;
}

std::optional<QByteArray> CommandArgs::bytes(const QString& name) {
  const QJsonValue value = m_args.value(name);
  if (!value.isArray()) {
    refuse(name, QStringLiteral("an array of byte values"));
    return std::nullopt;
  }
  const QJsonArray array = value.toArray();
  QByteArray bytes;
  bytes.reserve(array.size());
  for (const QJsonValue& entry : array) {
    const double number = entry.toDouble(-1);
    // Only whole numbers from 0 to 255 pass: 12.5, 256 and the string "7" each refuse the whole
    // array, and no partial bytes are returned.
    if (!entry.isDouble() || number < 0 || number > 255 || std::floor(number) != number) {
      refuse(name, QStringLiteral("an array of byte values"));
      return std::nullopt;
    }
    bytes.append(char(static_cast<unsigned char>(number)));
  }
  return bytes;
}

WebUrl parseCommandUrl(const QString& text, const QString& invalidText, const QString& schemeText) {
  const QUrl url(text.trimmed(), QUrl::TolerantMode);
  if (!url.isValid() || url.isRelative())
    return {{}, invalidText};
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return {{}, schemeText};
  // A web address without a host does not parse as one.
  if (url.host().isEmpty())
    return {{}, invalidText};
  return {url, {}};
}

} // namespace murmela::host
