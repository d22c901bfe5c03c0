#pragma once

// A client layer signed in to the local service's demo data (ada, bruno, chen and dana).
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/tests/support/Await.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/QuietReloaders.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

namespace murmela::testing {

inline const QString demoPassword = QStringLiteral("murmela-demo");

// One client layer with its own storage and in-memory tokens.
struct DemoClient {
  QTemporaryDir dir;
  MemoryCredentialStore credentials;
  std::unique_ptr<QNetworkAccessManager> network;
  std::unique_ptr<ClientContext> context;

  explicit DemoClient(const QUrl& service, QNetworkAccessManager* customNetwork = nullptr) :
      network(customNetwork) {
    ClientContext::Options options;
    options.storagePath = dir.filePath(QStringLiteral("local-storage.json"));
    options.credentials = &credentials;
    options.serviceBaseUrl = service;
    options.network = network.get();
    context = std::make_unique<ClientContext>(options, nullptr);
  }

  bool signIn(const QString& username) {
    auto login = context->authApi()->login(username, demoPassword);
    if (!await(login) || !login.value())
      return false;
    context->session()->persistSession(*login.value());
    return true;
  }
  FriendsStore* friends() const { return context->friends(); }
  ConversationStore* conversations() const { return context->conversations(); }
  NotificationStore* notifications() const { return context->notifications(); }
  QuietReloaders* reloaders() const { return context->quietReloaders(); }
};

inline QStringList friendNames(const FriendsStore& store) {
  QStringList names;
  for (const Friend& f : store.friends())
    names << f.user.username;
  names.sort();
  return names;
}

inline QString directConversationWith(const FriendsStore& store, const QString& username) {
  for (const Friend& f : store.friends())
    if (f.user.username == username)
      return f.directConversationId.value_or(QString());
  return {};
}

template <typename T> bool awaitValue(const ApiCall<T>& call) {
  return await(call) && call.value().has_value();
}

} // namespace murmela::testing
