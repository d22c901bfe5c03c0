/*
 * Drives the workspace page from attachment to destruction. Attaching connects the rules to the
 * stores and calls start(), which runs the loads, then continueStart() for hub and voice, then
 * finishStart(). If the server list is missing, the chain skips the hub and installs start() as
 * the banner's reconnect action, so the same path runs again later. `m_starting` keeps two starts
 * from overlapping.
 */
#include "WorkspaceSession.h"

#include "Navigation.h"
#include "Shell.h"
#include "core/ClientContext.h"
#include "core/api/ServerApi.h"
#include "core/hub/RealtimeHub.h"
#include "core/state/ConversationStore.h"
#include "core/state/KeyedListModel.h"
#include "core/state/NotificationStore.h"
#include "core/state/ServerStore.h"
#include "core/state/WorkspaceStartLoads.h"
#include "core/state/WorkspaceStore.h"

#include <QDebug>
#include <QPointer>
#include <QQmlContext>
#include <algorithm>

namespace murmela {

WorkspaceSession::WorkspaceSession(QObject* parent) : ContextBound(parent) {}

WorkspaceSession::WorkspaceSession(ClientContext* context, QObject* parent) : ContextBound(parent) {
  attach(context);
}

WorkspaceSession::~WorkspaceSession() {
  // A page that was never attached to a context has changed nothing, so there is nothing to undo.
  if (!context())
    return;
  Shell::of(context())->setReconnectOverride({});
  context()->notifications()->reset();
  if (RealtimeHub* hub = context()->realtime())
    hub->stopSignalR();
}

// The connections are made before start(), so that the rules already apply to the servers and
// conversations the loads bring in.
void WorkspaceSession::contextAttached() {
  ServerStore* servers = context()->servers();
  connect(servers, &ServerStore::serversChanged, this, &WorkspaceSession::loadInviterMemberLists);

  WorkspaceStore* workspace = context()->workspace();
  KeyedListModelBase* conversations = context()->conversations()->summariesModel();
  const auto keep = [this] { keepHomeSelectionValid(); };
  connect(conversations, &QAbstractItemModel::rowsInserted, this, keep);
  connect(conversations, &QAbstractItemModel::rowsRemoved, this, keep);
  connect(conversations, &QAbstractItemModel::modelReset, this, keep);
  connect(workspace, &WorkspaceStore::selectionChanged, this, &WorkspaceSession::keepHomeSelectionValid);

  start([] {});
}

void WorkspaceSession::setLoading(bool loading) {
  if (loading == m_loading)
    return;
  m_loading = loading;
  Q_EMIT loadingChanged();
}

void WorkspaceSession::setDegraded(bool degraded) {
  if (degraded == m_degraded)
    return;
  m_degraded = degraded;
  // While degraded the banner's Reconnect runs the missing part of the start, not a bare hub restart.
  QPointer<WorkspaceSession> self(this);
  // The callback lives in the shell, outside this page, so it holds a QPointer and still calls
  // `done` when the page is gone. An empty Reconnect removes the override again.
  Shell::of(context())->setReconnectOverride(degraded ? Shell::Reconnect([self](std::function<void()> done) {
    if (!self) {
      done();
      return;
    }
    self->start(std::move(done));
  })
                                                      : Shell::Reconnect());
  Q_EMIT degradedChanged();
}

void WorkspaceSession::start(std::function<void()> done) {
  // The second caller's `done` runs at once, although the first start is still going, so that
  // nobody is left waiting.
  if (m_starting) {
    done();
    return;
  }
  m_starting = true;
  Navigation* navigation = Navigation::of(context());
  WorkspaceStartOptions options;
  options.page = this;
  options.conversationsArrived = [navigation](const QList<ConversationSummary>& conversations) {
    if (navigation->voiceHooks().loadConversationParticipants)
      navigation->voiceHooks().loadConversationParticipants(conversations);
  };
  loadWorkspaceStart(*context(), options).then(this, [this, done](const WorkspaceStart& start) {
    continueStart(start, done);
  });
}

void WorkspaceSession::continueStart(const WorkspaceStart& start, std::function<void()> done) {
  if (!start.serversLoaded) {
    // Without the server list the page opens empty, without the hub; the banner offers Reconnect.
    setDegraded(true);
    finishStart(std::move(done));
    return;
  }
  setDegraded(false);
  // The voice session is resumed only after the hub start has answered. The hub's result is not
  // read here.
  context()->realtime()->startSignalR().then(this, [this, start, done](const hub::HubResult&) {
    Navigation* navigation = Navigation::of(context());
    navigation->resumeVoiceSession(start.servers, start.conversations)
        .then(this, [this, start, done, navigation](bool resumed) {
          // A resumed voice session decides where the user lands. Otherwise the first server
          // opens: with servers A and B that is A, and with an empty list the view stays where it
          // is.
          if (!resumed && !start.servers.isEmpty())
            navigation->openServer(start.servers.first().id);
          finishStart(done);
        });
  });
}

void WorkspaceSession::finishStart(std::function<void()> done) {
  // Cleared before `done` runs, so that a callback may begin another start.
  m_starting = false;
  // `m_loading` is true only until the first start ends, so started() is emitted once per page. A
  // degraded first start emits it; the reconnect that follows does not.
  const bool first = m_loading;
  setLoading(false);
  done();
  if (first)
    Q_EMIT started();
}

// Fetches members for servers where the user may create invites. An id stays in
// `m_memberListsRequested` after success, so repeated serversChanged signals ask once; a failure
// removes it, and the next signal tries again.
void WorkspaceSession::loadInviterMemberLists() {
  ServerStore* servers = context()->servers();
  for (const Server& server : servers->servers()) {
    if (!server.currentUserPermissions.contains(QLatin1String("CreateInvites")) ||
        servers->hasMembers(server.id) || m_memberListsRequested.contains(server.id))
      continue;
    m_memberListsRequested.insert(server.id);
    const QString id = server.id;
    context()->serverApi()->getMembers(id).then(
        this,
        [this, id](const QList<Member>& members) {
          // Checked again because the server may have left the store, or its list may have been
          // filled by another path, while the request was running.
          if (context()->servers()->server(id) && !context()->servers()->hasMembers(id))
            context()->servers()->setMembers(id, members);
        },
        [this, id](const ApiError&) { m_memberListsRequested.remove(id); });
  }
}

// A draft contact takes precedence over a plain selection. With neither, nothing is selected on
// the user's behalf.
void WorkspaceSession::keepHomeSelectionValid() {
  WorkspaceStore* workspace = context()->workspace();
  const QList<ConversationSummary>& conversations = context()->conversations()->summaries();
  if (const auto& contact = workspace->selectedDirectContact()) {
    if (contact->directConversationId) {
      workspace->setSelectedConversationId(contact->directConversationId);
      return;
    }
    // The other side may start the conversation this draft waits for; its messages then show here live.
    const auto started = std::find_if(conversations.begin(), conversations.end(), [&](const auto& c) {
      // A group that includes the contact does not count, only a conversation of another type with
      // that user among its members.
      return c.type != QLatin1String("group") &&
             std::any_of(c.members.begin(), c.members.end(),
                         [&](const ConversationMember& m) { return m.userId == contact->userId; });
    });
    if (started != conversations.end())
      workspace->updateSelectedDirectConversationId(contact->userId, started->id);
    return;
  }
  const std::optional<QString>& selected = workspace->selectedConversationId();
  if (conversations.isEmpty()) {
    if (selected)
      workspace->setSelectedConversationId(std::nullopt);
    return;
  }
  // Only a selection whose summary has gone is replaced: with "c9" selected and c1, c2 loaded, c1
  // is chosen.
  if (selected && !context()->conversations()->summary(*selected))
    workspace->setSelectedConversationId(conversations.first().id);
}

} // namespace murmela
