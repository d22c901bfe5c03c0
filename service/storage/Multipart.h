#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace murmela::service {

struct MultipartPart {
  QString name;
  QString fileName;
  QByteArray contentType;
  QByteArray data;
};

// Parses a multipart/form-data body; nullopt when the header names no boundary or the body is malformed.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentTypeHeader,
                                                   const QByteArray& body);

} // namespace murmela::service
