/*
 * Starts four reads at once: servers, notification centre, friends and conversations. Friends and
 * conversations go into their stores as they arrive, while servers and the notification centre are
 * held back until the last read has ended. A failed read does not fail the whole: the result still
 * resolves, and it is dropped only when the page or the context is gone by then.
 */
#include "WorkspaceStartLoads.h"

#include "ConversationStore.h"
#include "FriendsStore.h"
#include "NotificationStore.h"
#include "ServerStore.h"
#include "core/ClientContext.h"
#include "core/api/ConversationApi.h"
#include "core/api/FriendsApi.h"
#include "core/api/NotificationApi.h"
#include "core/api/ServerApi.h"

#include <QDebug>
#include <QPointer>

namespace murmela {

namespace {

using Alive = std::function<bool()>;

// Runs `onValue` or `onFailure` (a dropped call counts as failed) while the page lives, then `done`.
template <typename T>
void settle(const ApiCall<T>& call, const Alive& alive, std::function<void(const T&)> onValue,
            std::function<void()> onFailure, std::function<void()> done) {
  // The lambda keeps its own copy of the call, because the value is read from it after the end.
  call.onEnded([call, alive, onValue = std::move(onValue), onFailure = std::move(onFailure),
                done = std::move(done)](bool) {
    if (alive()) {
      if (call.value())
        onValue(*call.value());
      else
        onFailure();
    }
    // Runs even when the page is gone; otherwise the countdown in loadWorkspaceStart would never
    // reach zero and the result would stay open.
    done();
  });
}

} // namespace

ApiCall<WorkspaceStart> loadWorkspaceStart(ClientContext& context, const WorkspaceStartOptions& options) {
  ApiCall<WorkspaceStart> out;
  const QPointer<QObject> page(options.page ? options.page : &context);
  const QPointer<ClientContext> owner(&context);
  // Both pointers turn null when their object is destroyed. The store pointers captured further
  // down are used only in handlers that settle() runs after this check.
  const Alive alive = [page, owner] { return page && owner; };
  struct Progress {
    int remaining = 4;
    WorkspaceStart start;
    NotificationCenter center;
  };
  auto progress = std::make_shared<Progress>();

  const auto done = [out, alive, owner, progress] {
    // Counts ended reads, failed ones included: 4 drops to 3, 2 and 1, and the fourth end reaches
    // 0 and continues.
    if (--progress->remaining > 0)
      return;
    if (!alive()) {
      out.drop();
      return;
    }
    // Tells a failed server read from an empty list: after a failure the notification centre and
    // the servers are not written. If only the centre failed, its default value is applied.
    if (progress->start.serversLoaded) {
      owner->notifications()->applyCenterSnapshot(progress->center);
      owner->servers()->setServers(progress->start.servers);
    }
    out.resolve(progress->start);
  };

  auto servers = context.serverApi()->getAll();
  auto center = context.notificationApi()->getCenter();
  auto friends = context.friendsApi()->getOverview();
  auto conversations = context.conversationApi()->getAll();
  out.setAbort([servers, center, friends, conversations] {
    servers.cancel();
    center.cancel();
    friends.cancel();
    conversations.cancel();
  });

  FriendsStore* friendsStore = context.friends();
  ConversationStore* conversationStore = context.conversations();
  // Raised before the handlers are attached, so that applyOverview() cannot run ahead of it.
  friendsStore->setOverviewLoading(true);

  settle<QList<Server>>(
      servers, alive,
      [progress](const QList<Server>& list) {
        progress->start.serversLoaded = true;
        progress->start.servers = list;
      },
      [] { qWarning().noquote() << "[app] the server list could not be read at workspace start"; }, done);
  settle<NotificationCenter>(
      center, alive, [progress](const NotificationCenter& value) { progress->center = value; },
      [] { qInfo().noquote() << "[notifications] the notification centre starts empty"; }, done);
  settle<FriendsOverview>(
      friends, alive, [friendsStore](const FriendsOverview& value) { friendsStore->applyOverview(value); },
      [friendsStore] { friendsStore->applyOverview({}); }, done);
  // Copied because options is a reference that may be gone when the conversations arrive.
  const auto arrived = options.conversationsArrived;
  settle<QList<ConversationSummary>>(
      conversations, alive,
      [conversationStore, progress, arrived](const QList<ConversationSummary>& list) {
        conversationStore->setConversationSummaries(list);
        // Read back from the store, so the result and the callback carry the list as the store
        // holds it. The callback does not wait for the other reads.
        progress->start.conversations = conversationStore->summaries();
        if (arrived)
          arrived(progress->start.conversations);
      },
      [conversationStore] { conversationStore->setConversationSummaries({}); }, done);
  return out;
}

} // namespace murmela
