/*
 * Makes a file name received from elsewhere fit to suggest to the user, and turns native path
 * bytes into text. The cleaning order matters: characters are dropped or replaced, the ends are
 * trimmed, an empty result gets a fallback, and reserved device names are tested last because
 * trimming can expose one. For example, ".con.txt" is trimmed to "con.txt" and ends as "_con.txt".
 */
#include "FileNames.h"

#include <QList>

#include <array>

namespace murmela::host {

namespace {

bool isControl(char32_t c) {
  return c <= 0x1f || (c >= 0x7f && c <= 0x9f);
}

bool isForbidden(char32_t c) {
  switch (c) {
  case U'"':
  case U'*':
  case U'/':
  case U':':
  case U'<':
  case U'>':
  case U'?':
  case U'\\':
  case U'|':
    return true;
  default:
    return false;
  }
}

QString asciiUpper(const QString& text) {
  QString upper = text;
  // Only a to z change, which is enough to compare with the ASCII device names.
  for (QChar& c : upper) {
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - u'a' + u'A');
  }
  return upper;
}

bool isReservedDeviceName(const QString& stem) {
  static const std::array<QString, 4> plain = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                               QStringLiteral("AUX"), QStringLiteral("NUL")};
  const QString upper = asciiUpper(stem);
  for (const QString& name : plain) {
    if (upper == name)
      return true;
  }
  // COM1 to COM9 and LPT1 to LPT9; COM10 and COM0 are ordinary names.
  return upper.size() == 4 &&
         (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT"))) &&
         upper.at(3) >= u'1' && upper.at(3) <= u'9';
}

} // namespace

QString sanitizeFileName(const QString& name) {
  QString mapped;
  mapped.reserve(name.size());
  // Walks whole code points, so a character stored as a surrogate pair is kept or replaced as one.
  for (const uint code : name.trimmed().toUcs4()) {
    const char32_t c = code;
    if (isControl(c))
      continue;
    if (isForbidden(c))
      mapped.append(u'_');
    else
      mapped.append(QString::fromUcs4(&c, 1));
  }

  // Hyphens are trimmed only at the start, dots and spaces at both ends. "../a.txt" has become
  // ".._a.txt" by now and leaves here as "_a.txt".
  qsizetype start = 0;
  while (start < mapped.size() &&
         (mapped.at(start).isSpace() || mapped.at(start) == u'.' || mapped.at(start) == u'-'))
    ++start;
  qsizetype end = mapped.size();
  while (end > start && (mapped.at(end - 1).isSpace() || mapped.at(end - 1) == u'.'))
    --end;
  QString result = mapped.mid(start, end - start);

  if (result.isEmpty())
    return QStringLiteral("murmela-ek");
  const qsizetype dot = result.lastIndexOf(u'.');
  const QString stem = dot < 0 ? result : result.left(dot);
  if (isReservedDeviceName(stem))
    return u'_' + result;
  return result;
}

QString targetPathToString(const QByteArray& nativePath) {
  return QString::fromUtf8(nativePath);
}

} // namespace murmela::host
