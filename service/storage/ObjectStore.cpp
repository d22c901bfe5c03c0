/*
 * Maps object keys to files below a root folder, checking the key's form before touching the disk.
 */
#include "ObjectStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace murmela::service {

bool ObjectStore::isValidKey(const QString& key) {
  static const QRegularExpression re(
      QStringLiteral("^[a-z]+/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
  return re.match(key).hasMatch();
}

QString ObjectStore::pathFor(const QString& key) const {
  return m_root + QLatin1Char('/') + key;
}

bool ObjectStore::save(const QString& key, const QByteArray& data) const {
  if (!isValidKey(key))
    return false;
  const QString path = pathFor(key);
  // The folder for the key's kind may not exist yet.
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes to a temporary file and renames it on commit, so readers do not see a
  // half-written object. An earlier write error makes commit return false.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  file.write(data);
  return file.commit();
}

std::optional<QByteArray> ObjectStore::read(const QString& key) const {
  if (!isValidKey(key))
    return std::nullopt;
  QFile file(pathFor(key));
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  return file.readAll();
}

} // namespace murmela::service
