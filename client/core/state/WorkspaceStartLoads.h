#pragma once

#include "core/api/ApiCall.h"
#include "core/api/ServerRecords.h"
#include "core/api/SocialRecords.h"

#include <QObject>

#include <functional>

namespace murmela {

class ClientContext;

// What the workspace page needs to go on once the four start loads have ended.
struct WorkspaceStart {
  // False when the server list could not be read: the page then opens without servers, without the
  // notification centre and without the hub.
  bool serversLoaded = false;
  QList<Server> servers;
  QList<ConversationSummary> conversations;
};

struct WorkspaceStartOptions {
  // The workspace page; once it is gone nothing more is written and the call is dropped.
  QObject* page = nullptr;
  // Runs as soon as the conversation list is in the store, for the reads that need not hold up the
  // start (the conversations' voice participants).
  std::function<void(const QList<ConversationSummary>&)> conversationsArrived;
};

// The workspace page start's four loads, in parallel: the server list, the notification centre, the
// friends overview and the conversation list. The friends overview and the conversations are written as
// they arrive (empty when unreadable); the notification centre (empty when unreadable) and the server
// list are written once all four have ended, and only when the server list was read. Never fails.
ApiCall<WorkspaceStart> loadWorkspaceStart(ClientContext& context, const WorkspaceStartOptions& options);

} // namespace murmela
