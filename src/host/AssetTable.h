#pragma once

#include "EmbeddedAssets.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace murmela::host {

struct ServedAsset {
  QString path; // the table key that answered
  QByteArray body;
  QByteArray mimeType;
};

// The client's files embedded in the executable. Every request gets an answer: a path without an
// asset yields the entry page.
class AssetTable {
public:
  AssetTable(const EmbeddedAsset* assets, std::size_t count);
  static const AssetTable& embedded();

  // Percent-decodes, then tries the path, path + ".html", path + "/index.html" and the entry page.
  const EmbeddedAsset* resolve(const QString& requestPath) const;
  std::optional<ServedAsset> serve(const QString& requestPath) const;

  QStringList paths() const;
  static QByteArray mimeTypeFor(const QString& path);
  static std::optional<QByteArray> decompress(const EmbeddedAsset& asset);

private:
  QHash<QString, const EmbeddedAsset*> m_byPath;
};

} // namespace murmela::host
