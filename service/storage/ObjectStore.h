#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace murmela::service {

// Stored objects as files under <dataDir>/objects. Keys are the service's own ("kind/uuid"); anything
// else is refused, so a key can never name a path outside the folder.
class ObjectStore {
public:
  explicit ObjectStore(QString root) : m_root(std::move(root)) {}
  static bool isValidKey(const QString& key);
  bool save(const QString& key, const QByteArray& data) const;
  std::optional<QByteArray> read(const QString& key) const;

private:
  QString pathFor(const QString& key) const;
  QString m_root;
};

} // namespace murmela::service
