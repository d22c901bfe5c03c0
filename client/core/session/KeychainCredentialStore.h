#pragma once

#include "CredentialStore.h"

namespace murmela {

// The system credential store through QtKeychain, under the application's service name. When the system
// store cannot be used, the entries live in memory for this run only; nothing is ever written elsewhere.
class KeychainCredentialStore : public CredentialStore {
  Q_OBJECT
public:
  explicit KeychainCredentialStore(const QString& service, QObject* parent = nullptr);

  bool isAvailable() const { return m_available; }

protected:
  void persist(const QString& key, const QString& value) override;
  void erase(const QString& key) override;

private:
  void readNext(QStringList keys, QHash<QString, QString> found);
  void markUnavailable(const QString& reason);

  QString m_service;
  bool m_available = true;
};

} // namespace murmela
