#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace murmela::minisign {

// One signed package of a release, as the update manifest lists it.
struct ReleaseEntry {
  QString version;
  QString notes;
  QString pubDate;  // ISO 8601
  QString platform; // e.g. "linux-x86_64"
  QString url;
  QByteArray signatureFile;
};

// {version, notes, pub_date, platforms: {<platform>: {signature, url}}}; the signature is the whole
// signature file in base64. A manifest of the same version keeps its other platforms; another version
// starts afresh.
QJsonObject mergeManifest(const QJsonObject& existing, const ReleaseEntry& entry);

} // namespace murmela::minisign
