#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace murmela {

// The window's key-value store for what must survive a reload of the client layer but not a restart of
// the program (the voice room to rejoin). It lives in memory, beside the window.
class SessionStorage : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  std::optional<QString> item(const QString& key) const {
    const auto it = m_items.constFind(key);
    return it == m_items.cend() ? std::nullopt : std::optional(*it);
  }
  void setItem(const QString& key, const QString& value) { m_items.insert(key, value); }
  void removeItem(const QString& key) { m_items.remove(key); }

private:
  QHash<QString, QString> m_items;
};

} // namespace murmela
