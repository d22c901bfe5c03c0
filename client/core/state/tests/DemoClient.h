/*
 * Gives tests a client with short ways to its stores, and helpers that turn store contents and
 * finished calls into values easy to compare. A test signs in, starts a call, waits with
 * awaitValue and then reads the stores.
 */
#pragma once

// A client layer against the local service's demo data (ada, bruno, chen and dana), with the home-side
// stores at hand.
#include "Await.h"
#include "TestClient.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/QuietReloaders.h"

namespace murmela::testing {

struct DemoClient : TestClient {
  using TestClient::TestClient;
  FriendsStore* friends() const { return context()->friends(); }
  ConversationStore* conversations() const { return context()->conversations(); }
  NotificationStore* notifications() const { return context()->notifications(); }
  QuietReloaders* reloaders() const { return context()->quietReloaders(); }
};

// Sorted, so that a comparison does not depend on the order in the store.
inline QStringList friendNames(const FriendsStore& store) {
  QStringList names;
  for (const Friend& f : store.friends())
    names << f.user.username;
  names.sort();
  return names;
}

// An empty string stands both for a user who is no friend and for a friend without a conversation.
inline QString directConversationWith(const FriendsStore& store, const QString& username) {
  for (const Friend& f : store.friends())
    if (f.user.username == username)
      return f.directConversationId.value_or(QString());
  return {};
}

// True only says that the call ended with a value; for a call of bool, that value may still be
// false.
template <typename T> bool awaitValue(const ApiCall<T>& call) {
  return await(call) && call.value().has_value();
}

} // namespace murmela::testing
