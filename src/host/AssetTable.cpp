/*
 * Answers requests for client files from brotli-compressed data compiled into the executable. The
 * table indexes the entries by path; serve() picks one with resolve(), unpacks it and takes the
 * MIME type from the entry that answered, not from the requested path. Unpacked bodies are not
 * kept, so each call decompresses again.
 */
#include "AssetTable.h"

#include <QUrl>

#include <brotli/decode.h>

namespace murmela::host {

namespace {
const QString kEntryPage = QStringLiteral("/index.html");
}

AssetTable::AssetTable(const EmbeddedAsset* assets, std::size_t count) {
  // The table keeps pointers into the caller's array, so the array must outlive it. If a path
  // occurs twice, the later entry wins.
  for (std::size_t i = 0; i < count; ++i)
    m_byPath.insert(QString::fromUtf8(assets[i].path), &assets[i]);
}

const AssetTable& AssetTable::embedded() {
  static const AssetTable table(kEmbeddedAssets, kEmbeddedAssetCount);
  return table;
}

const EmbeddedAsset* AssetTable::resolve(const QString& requestPath) const {
  const QString path = QUrl::fromPercentEncoding(requestPath.toUtf8());
  for (const QString& candidate :
       {path, path + QStringLiteral(".html"), path + QStringLiteral("/index.html")}) {
    if (const auto* asset = m_byPath.value(candidate))
      return asset;
  }
  // Null when the table holds no entry page; serve() then gives no answer.
  return m_byPath.value(kEntryPage);
}

std::optional<ServedAsset> AssetTable::serve(const QString& requestPath) const {
  const EmbeddedAsset* asset = resolve(requestPath);
  if (!asset)
    return std::nullopt;
  auto body = decompress(*asset);
  if (!body)
    return std::nullopt;
  const QString path = QString::fromUtf8(asset->path);
  return ServedAsset{path, std::move(*body), mimeTypeFor(path)};
}

QStringList AssetTable::paths() const {
  return m_byPath.keys();
}

QByteArray AssetTable::mimeTypeFor(const QString& path) {
  static const QHash<QString, QByteArray> types = {
      {QStringLiteral("html"), "text/html"},        {QStringLiteral("js"), "text/javascript"},
      {QStringLiteral("mjs"), "text/javascript"},   {QStringLiteral("css"), "text/css"},
      {QStringLiteral("svg"), "image/svg+xml"},     {QStringLiteral("png"), "image/png"},
      {QStringLiteral("ico"), "image/x-icon"},      {QStringLiteral("wav"), "audio/wav"},
      {QStringLiteral("wasm"), "application/wasm"}, {QStringLiteral("json"), "application/json"},
      {QStringLiteral("woff2"), "font/woff2"},
  };
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // A dot before the last slash belongs to a directory name: in "/v1.2/readme" the dot is at 3 and
  // the slash at 5, so there is no extension.
  if (dot < 0 || dot < slash)
    return "application/octet-stream";
  return types.value(path.mid(dot + 1).toLower(), "application/octet-stream");
}

std::optional<QByteArray> AssetTable::decompress(const EmbeddedAsset& asset) {
  QByteArray out(qsizetype(asset.size), Qt::Uninitialized);
  // Goes in as the buffer's capacity and comes back as the number of bytes written, so data
  // shorter than the recorded size is refused below, as is data that would overrun the buffer.
  size_t decodedSize = asset.size;
  const auto result = BrotliDecoderDecompress(asset.compressedSize, asset.data, &decodedSize,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != asset.size)
    return std::nullopt;
  return out;
}

} // namespace murmela::host
