#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace murmela {

// The device-local key-value store: string values under string keys, kept in one JSON file that is read
// once at construction and rewritten atomically after every change.
class LocalStorage : public QObject {
  Q_OBJECT
public:
  explicit LocalStorage(const QString& filePath, QObject* parent = nullptr);

  // The file the program uses: "local-storage.json" in the per-user data directory.
  static QString defaultFilePath();

  QString filePath() const { return m_filePath; }
  // False when the file could be neither read nor set aside: the store then lives in memory only, so that
  // the file we could not understand is never overwritten.
  bool isPersistent() const { return m_persistent; }

  std::optional<QString> item(const QString& key) const;
  void setItem(const QString& key, const QString& value);
  void removeItem(const QString& key);
  QStringList keys() const { return m_items.keys(); }

Q_SIGNALS:
  void itemChanged(const QString& key);

private:
  void load();
  bool setAside(const QString& reason);
  void persist();

  QString m_filePath;
  QHash<QString, QString> m_items;
  bool m_persistent = true;
  bool m_writeFailureLogged = false;
};

} // namespace murmela
