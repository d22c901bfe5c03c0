#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace murmela::host {

// The platform operations the main window's client may call; everything else is refused.
class AllowList {
public:
  static AllowList mainWindow();

  bool allows(const QString& service, const QString& operation) const;
  QString refusal(const QString& service, const QString& operation) const;
  QStringList services() const { return m_operations.keys(); }
  QSet<QString> operations(const QString& service) const { return m_operations.value(service); }

private:
  QHash<QString, QSet<QString>> m_operations;
};

} // namespace murmela::host
