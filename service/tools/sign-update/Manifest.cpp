/*
 * Builds the update manifest around one release entry, taking over other platforms only from the
 * same version.
 */
#include "Manifest.h"

namespace murmela::minisign {

QJsonObject mergeManifest(const QJsonObject& existing, const ReleaseEntry& e) {
  QJsonObject platforms;
  if (existing.value("version").toString() == e.version)
    platforms = existing.value("platforms").toObject();
  // insert replaces an entry of the same platform, so signing again updates it.
  platforms.insert(e.platform, QJsonObject{{"signature", QString::fromLatin1(e.signatureFile.toBase64())},
                                           {"url", e.url}});
  return {{"version", e.version}, {"notes", e.notes}, {"pub_date", e.pubDate}, {"platforms", platforms}};
}

} // namespace murmela::minisign
