#include "KeychainCredentialStore.h"

#include <QDebug>
#include <qt6keychain/keychain.h>

namespace murmela {

// Jobs have no parent: the system store answers them asynchronously and a job deleted before its answer
// would be used after its deletion. Each job deletes itself once finished; the store may go first.
KeychainCredentialStore::KeychainCredentialStore(const QString& service, QObject* parent) :
    CredentialStore(parent), m_service(service) {
  readNext({accessTokenKey, refreshTokenKey}, {});
}

void KeychainCredentialStore::readNext(QStringList keys, QHash<QString, QString> found) {
  if (keys.isEmpty() || !m_available) {
    finishLoading(found);
    return;
  }
  const QString key = keys.takeFirst();
  auto* job = new QKeychain::ReadPasswordJob(m_service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  connect(job, &QKeychain::Job::finished, this, [this, job, key, keys, found]() mutable {
    if (job->error() == QKeychain::NoError)
      found.insert(key, job->textData());
    else if (job->error() != QKeychain::EntryNotFound)
      markUnavailable(job->errorString());
    readNext(keys, found);
  });
  job->start();
}

void KeychainCredentialStore::persist(const QString& key, const QString& value) {
  if (!m_available)
    return;
  auto* job = new QKeychain::WritePasswordJob(m_service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  job->setTextData(value);
  connect(job, &QKeychain::Job::finished, this, [this, job] {
    if (job->error() != QKeychain::NoError)
      markUnavailable(job->errorString());
  });
  job->start();
}

void KeychainCredentialStore::erase(const QString& key) {
  if (!m_available)
    return;
  auto* job = new QKeychain::DeletePasswordJob(m_service);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  connect(job, &QKeychain::Job::finished, this, [this, job] {
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
      markUnavailable(job->errorString());
  });
  job->start();
}

void KeychainCredentialStore::markUnavailable(const QString& reason) {
  if (!m_available)
    return;
  m_available = false;
  // The reason comes from the system store and never holds a secret.
  qWarning().noquote() << "[auth] the system credential store is unavailable (" + reason +
                              "); the sign-in is kept for this run only";
}

} // namespace murmela
