#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace murmela {

// The operating system's credential store as the session sees it: a few text entries by name. Entries are
// read once at start into memory; writes update memory at once and reach the system store behind it.
class CredentialStore : public QObject {
  Q_OBJECT
public:
  static inline const QString accessTokenKey = QStringLiteral("accessToken");
  static inline const QString refreshTokenKey = QStringLiteral("refreshToken");

  using QObject::QObject;

  // False until the stored entries have been read; loaded() follows once.
  bool isLoaded() const { return m_loaded; }

  // The entry read trimmed; an empty value counts as absent.
  std::optional<QString> read(const QString& key) const;
  void write(const QString& key, const QString& value);
  void remove(const QString& key);

Q_SIGNALS:
  void loaded();

protected:
  void finishLoading(const QHash<QString, QString>& entries);
  virtual void persist(const QString& key, const QString& value) = 0;
  virtual void erase(const QString& key) = 0;

private:
  QHash<QString, QString> m_entries;
  QSet<QString> m_changedWhileLoading;
  bool m_loaded = false;
};

// Entries kept in this process only: the store of tests, and of a run without a usable system store.
class MemoryCredentialStore : public CredentialStore {
  Q_OBJECT
public:
  explicit MemoryCredentialStore(QObject* parent = nullptr, const QHash<QString, QString>& entries = {});

protected:
  void persist(const QString&, const QString&) override {}
  void erase(const QString&) override {}
};

} // namespace murmela
