/*
 * Splits a multipart/form-data body into parts by walking from one boundary to the next. A missing
 * boundary or a broken structure gives up the whole body, including parts already read.
 */
#include "Multipart.h"

#include <QRegularExpression>

namespace murmela::service {

namespace {

QString headerParam(const QByteArray& header, const QString& name) {
  // The parameter must follow the start or a semicolon, so looking for "name" does not hit the end
  // of "filename". Group 2 holds a quoted value, group 3 a bare one.
  const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1=(\"([^\"]*)\"|([^;\\s]*))").arg(name),
                              QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(QString::fromUtf8(header));
  if (!m.hasMatch())
    return {};
  return m.captured(2).isNull() ? m.captured(3) : m.captured(2);
}

} // namespace

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentTypeHeader,
                                                   const QByteArray& body) {
  if (!contentTypeHeader.toLower().startsWith("multipart/form-data"))
    return std::nullopt;
  const QByteArray boundary = headerParam(contentTypeHeader, QStringLiteral("boundary")).toUtf8();
  if (boundary.isEmpty())
    return std::nullopt;
  const QByteArray delimiter = "--" + boundary;
  QList<MultipartPart> parts;
  qsizetype pos = body.indexOf(delimiter);
  if (pos < 0)
    return std::nullopt;
  while (true) {
    // At the top of the loop pos is at a delimiter. What follows it decides: "--" ends the body,
    // CRLF opens another part.
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--")
      return parts;
    if (body.mid(pos, 2) != "\r\n")
      return std::nullopt;
    pos += 2;
    const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
    if (headerEnd < 0)
      return std::nullopt;
    MultipartPart part;
    for (const QByteArray& line : body.mid(pos, headerEnd - pos).split('\n')) {
      const QByteArray l = line.trimmed();
      const qsizetype colon = l.indexOf(':');
      if (colon < 0)
        continue;
      const QByteArray name = l.left(colon).trimmed().toLower();
      const QByteArray value = l.mid(colon + 1).trimmed();
      if (name == "content-disposition") {
        part.name = headerParam(value, QStringLiteral("name"));
        part.fileName = headerParam(value, QStringLiteral("filename"));
      } else if (name == "content-type") {
        part.contentType = value;
      }
    }
    const qsizetype dataStart = headerEnd + 4;
    const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
    if (next < 0)
      return std::nullopt;
    part.data = body.mid(dataStart, next - dataStart);
    parts.append(part);
    // The CRLF before a delimiter is not part of the data. With data "abc" starting at 44, next is
    // 47 and pos becomes 49, where the delimiter starts.
    pos = next + 2;
  }
}

} // namespace murmela::service
