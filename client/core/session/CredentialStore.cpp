/*
 * Answers reads from memory, while writes and removals update memory first and then go to the
 * subclass.
 */
#include "CredentialStore.h"

namespace murmela {

std::optional<QString> CredentialStore::read(const QString& key) const {
  const QString value = m_entries.value(key).trimmed();
  if (value.isEmpty())
    return std::nullopt;
  return value;
}

void CredentialStore::write(const QString& key, const QString& value) {
  m_entries.insert(key, value);
  if (!m_loaded)
    m_changedWhileLoading.insert(key);
  persist(key, value);
}

void CredentialStore::remove(const QString& key) {
  m_entries.remove(key);
  // Marks the removal too, or finishLoading() would bring the old entry back.
  if (!m_loaded)
    m_changedWhileLoading.insert(key);
  erase(key);
}

void CredentialStore::finishLoading(const QHash<QString, QString>& entries) {
  // A write made while loading is newer than what the system store held.
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!m_changedWhileLoading.contains(it.key()))
      m_entries.insert(it.key(), it.value());
  }
  m_changedWhileLoading.clear();
  m_loaded = true;
  Q_EMIT loaded();
}

MemoryCredentialStore::MemoryCredentialStore(QObject* parent, const QHash<QString, QString>& entries) :
    CredentialStore(parent) {
  // The loaded signal fires during construction, before anyone can connect, so users of this store
  // must check isLoaded().
  finishLoading(entries);
}

} // namespace murmela
