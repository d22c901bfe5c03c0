/*
 * Turns the friends, conversation, workspace and server stores into row maps for a view, and runs
 * the friend actions of those rows. Changes in the stores lead to changed(), and the rows are
 * built anew from the stores at each read, with no copy kept here. A search goes from
 * queryChanged() through a debouncer to runSearch(), and a generation number keeps late answers
 * out. An action goes through start(), call() and succeeded(); its key stays in m_running until it
 * fails or the reload after it has ended.
 */
#include "ContactPanelViewModel.h"

#include "Contacts.h"
#include "Debouncer.h"
#include "HomeText.h"
#include "core/ClientContext.h"
#include "core/api/FriendsApi.h"
#include "core/session/AuthStore.h"
#include "core/session/Presence.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/KeyedListModel.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"
#include "shell/Navigation.h"
#include "shell/SocialActions.h"

namespace murmela::home {

namespace {

// A missing value becomes an invalid QVariant, so the view can tell it from an empty text.
QVariant optionalText(const std::optional<QString>& value) {
  return value ? QVariant(*value) : QVariant();
}

// The localization keys for the end of an action: one for the toast on success, one for the
// message used with an error. They point to string literals, so they need no owner.
struct Outcome {
  const char* toastKey;
  bool success; // a success toast, else an info one
  const char* fallbackKey;
};

// OpenDirectMessage shares the last return with RemoveFriend only to complete the switch; start()
// deals with it and never gets as far as an outcome. There is no default case, so a compiler can
// warn when a new action is left out.
Outcome outcomeOf(FriendAction action) {
  switch (action) {
  case FriendAction::SendRequest:
    return {"social.toast.friendRequestSent", true, "social.friendRequestSendFailed"};
  case FriendAction::Accept:
    return {"social.toast.friendRequestAccepted", true, "social.friendRequestAcceptFailed"};
  case FriendAction::Reject:
    return {"social.toast.friendRequestRejected", false, "social.friendRequestRejectFailed"};
  case FriendAction::Withdraw:
    return {"social.toast.friendRequestCancelled", false, "social.friendRequestCancelFailed"};
  case FriendAction::RemoveFriend:
  case FriendAction::OpenDirectMessage:
    break;
  }
  return {"social.toast.friendRemoved", false, "social.friendRemoveFailed"};
}

} // namespace

ContactPanelViewModel::ContactPanelViewModel(QObject* parent) : ContextBound(parent) {
  m_ownDebouncer = new Debouncer(this);
  connect(m_ownDebouncer, &Debouncer::due, this, &ContactPanelViewModel::searchDue);
}

ContactPanelViewModel::~ContactPanelViewModel() {
  // The store's loading mark must not outlive the search (or the wait for it) that set it.
  if ((m_searching || m_waiting) && context())
    context()->friends()->setSearchLoading(false);
  m_search.cancel();
}

void ContactPanelViewModel::setSearchDebouncer(Debouncer* given) {
  // Cuts only the connections to this object; a debouncer that others use as well keeps theirs.
  if (m_debouncer)
    disconnect(m_debouncer, nullptr, this, nullptr);
  m_debouncer = given;
  // The own debouncer was connected in the constructor, and a second connection would run
  // searchDue() twice for one signal.
  if (given && given != m_ownDebouncer)
    connect(given, &Debouncer::due, this, &ContactPanelViewModel::searchDue);
}

// The query is read when the wait ends, not when it began, so the search is for the latest text.
void ContactPanelViewModel::searchDue() {
  m_waiting = false;
  if (context())
    runSearch(context()->friends()->searchQuery().trimmed());
}

void ContactPanelViewModel::contextAttached() {
  ClientContext* c = context();
  // The rows are rebuilt as a whole, so it does not matter which rows of a model changed: a reset,
  // an insertion, a removal and new data all lead to the same signal.
  const auto watch = [this](KeyedListModelBase* model) {
    connect(model, &QAbstractItemModel::modelReset, this, &ContactPanelViewModel::changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ContactPanelViewModel::changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ContactPanelViewModel::changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &ContactPanelViewModel::changed);
  };
  FriendsStore* friends = c->friends();
  watch(friends->friendsModel());
  watch(friends->incomingModel());
  watch(friends->outgoingModel());
  watch(friends->searchModel());
  watch(c->conversations()->summariesModel());
  connect(friends, &FriendsStore::searchLoadingChanged, this, &ContactPanelViewModel::changed);
  // Goes to its own slot, because a new query must also stop the old search and schedule the next
  // one.
  connect(friends, &FriendsStore::searchQueryChanged, this, &ContactPanelViewModel::queryChanged);
  connect(c->workspace(), &WorkspaceStore::selectionChanged, this, &ContactPanelViewModel::changed);
  connect(c->servers(), &ServerStore::serversChanged, this, &ContactPanelViewModel::changed);
  connect(c->servers(), &ServerStore::membersChanged, this, &ContactPanelViewModel::changed);
  connect(c->localization(), &Localization::languageChanged, this, &ContactPanelViewModel::changed);
  // Until now the row methods returned empty lists for want of a context; this makes the view read
  // them again.
  Q_EMIT changed();
}

// Needs a context and does not check for one; callers make sure of it first.
QString ContactPanelViewModel::translate(const QString& key, const QVariantMap& params) const {
  return context()->localization()->translate(key, params);
}

// --- search

void ContactPanelViewModel::queryChanged() {
  // The length is counted after trimming, so spaces around a short query do not start a search.
  const QString query = context()->friends()->searchQuery().trimmed();
  if (query.size() < minimumQueryLength) {
    clearSearch();
    return;
  }
  // An answer still out is for an older query: it is no longer wanted.
  ++m_searchGeneration;
  m_search.cancel();
  m_searching = false;
  // Set as soon as the wait begins. searchState() tests loading before results, so the rows of the
  // previous query do not pass for an answer to the new one.
  context()->friends()->setSearchLoading(true);
  // Tells the destructor that the loading mark was set from here although no search is running
  // yet.
  m_waiting = true;
  debouncer()->schedule(searchDelayMs);
  Q_EMIT changed();
}

// Ends both stages of a search, the wait and the call. The generation moves on as well, so an
// answer that still arrives cannot fill the list that was just emptied.
void ContactPanelViewModel::clearSearch() {
  debouncer()->cancel();
  m_waiting = false;
  ++m_searchGeneration;
  m_search.cancel();
  m_searching = false;
  context()->friends()->setSearchResults({});
  context()->friends()->setSearchLoading(false);
}

void ContactPanelViewModel::runSearch(const QString& query) {
  // Checked again here, since the text may have become shorter by the time the debouncer fires.
  if (query.size() < minimumQueryLength) {
    clearSearch();
    return;
  }
  // repeatSearch() comes here without waiting; a search still scheduled would then send the same
  // query a second time.
  debouncer()->cancel();
  m_waiting = false;
  // Each search remembers its own number. If an older one holds 5 and a newer query has moved the
  // counter to 6, the older answer finds 5 unequal to 6 and is dropped.
  const quint64 generation = ++m_searchGeneration;
  m_searching = true;
  context()->friends()->setSearchLoading(true);
  // The older answer is not wanted once a newer query is out; the generation drops it if it still comes.
  m_search.cancel();
  m_search = context()->friendsApi()->search(query);
  m_search.then(
      this,
      [this, generation](const QList<UserSearchResult>& results) {
        if (generation == m_searchGeneration)
          finishSearch(results);
      },
      [this, generation](const ApiError&) {
        // A failed search ends like one without matches: the list is emptied, loading stops and no
        // toast appears.
        if (generation == m_searchGeneration)
          finishSearch({});
      });
}

void ContactPanelViewModel::finishSearch(const QList<UserSearchResult>& results) {
  m_searching = false;
  // The results go in before loading ends. The other way round, searchState() could for a moment
  // judge the old list as the answer.
  context()->friends()->setSearchResults(results);
  context()->friends()->setSearchLoading(false);
}

// Asks again for the current query at once, without the debouncer. succeeded() uses it after an
// action, when the relationship shown in the results may have changed.
void ContactPanelViewModel::repeatSearch() {
  if (!context())
    return;
  const QString query = context()->friends()->searchQuery().trimmed();
  if (query.size() < minimumQueryLength)
    clearSearch();
  else
    runSearch(query);
}

// The order of the checks matters: a short query wins over everything, and loading wins over the
// list, so "empty" is only reported when no search is waiting or running.
QString ContactPanelViewModel::searchState() const {
  if (!context())
    return QStringLiteral("short");
  const FriendsStore* friends = context()->friends();
  if (friends->searchQuery().trimmed().size() < minimumQueryLength)
    return QStringLiteral("short");
  if (friends->searchLoading())
    return QStringLiteral("loading");
  return friends->searchResults().isEmpty() ? QStringLiteral("empty") : QStringLiteral("results");
}

// --- rows

QVariantMap ContactPanelViewModel::personRow(const UserSummary& user) const {
  // Label and colour both come from the normalized status, so they cannot disagree. A display name
  // of spaces only gives way to the username.
  const QString status = presence::normalize(user.status);
  return {{QStringLiteral("userId"), user.userId},
          {QStringLiteral("username"), user.username},
          {QStringLiteral("displayName"),
           user.displayName.trimmed().isEmpty() ? user.username : user.displayName},
          {QStringLiteral("avatarUrl"), optionalText(user.avatarUrl)},
          {QStringLiteral("presenceLabel"), translate(presence::labelKey(status))},
          {QStringLiteral("presenceColor"), presence::color(status)}};
}

QVariantList ContactPanelViewModel::buttons(const QList<RowAction>& rowActions) const {
  QVariantList out;
  for (const RowAction& action : rowActions) {
    // Asked for each button by action and target, so the busy label appears only on the row that
    // was pressed.
    const bool running = isRunning(action.action, action.targetId);
    out << QVariantMap{{QStringLiteral("action"), actionName(action.action)},
                       {QStringLiteral("targetId"), action.targetId},
                       {QStringLiteral("label"), translate(running ? action.busyLabelKey : action.labelKey)},
                       {QStringLiteral("running"), running}};
  }
  return out;
}

QVariantList ContactPanelViewModel::results() const {
  QVariantList out;
  if (!context())
    return out;
  const FriendsStore* friends = context()->friends();
  for (const UserSearchResult& result : friends->searchResults()) {
    // Null when the person found is not in the friends list. Only a friend who already has a
    // direct conversation makes the second argument of resultActions() true.
    const Friend* entry = friends->findFriend(result.user.userId);
    const ResultActions actions = resultActions(result, entry && entry->directConversationId);
    QVariantMap row = personRow(result.user);
    row.insert(QStringLiteral("relationshipState"), result.relationshipState);
    row.insert(QStringLiteral("friendshipId"), optionalText(result.friendshipId));
    row.insert(QStringLiteral("chip"), actions.chipKey.isEmpty() ? QString() : translate(actions.chipKey));
    row.insert(QStringLiteral("actions"), buttons(actions.buttons));
    out << row;
  }
  return out;
}

QVariantList ContactPanelViewModel::incoming() const {
  QVariantList out;
  if (!context())
    return out;
  const Language language = context()->localization()->currentLanguage();
  for (const FriendRequest& request : context()->friends()->incomingRequests()) {
    QVariantMap row = personRow(request.user);
    row.insert(QStringLiteral("friendshipId"), request.id);
    row.insert(QStringLiteral("requestTime"), shortDateTime(request.createdAt, language));
    // These buttons carry the id of the request, not of the user; call() passes it to the service
    // and also uses it to find the sender.
    row.insert(QStringLiteral("actions"), buttons({acceptButton(request.id), rejectButton(request.id)}));
    out << row;
  }
  return out;
}

QVariantList ContactPanelViewModel::outgoing() const {
  QVariantList out;
  if (!context())
    return out;
  const Language language = context()->localization()->currentLanguage();
  for (const FriendRequest& request : context()->friends()->outgoingRequests()) {
    QVariantMap row = personRow(request.user);
    row.insert(QStringLiteral("friendshipId"), request.id);
    row.insert(QStringLiteral("requestTime"), shortDateTime(request.createdAt, language));
    row.insert(QStringLiteral("actions"), buttons({withdrawButton(request.id)}));
    out << row;
  }
  return out;
}

// The panel for the person in view. A selected conversation comes before a contact chosen without
// one. The map is empty for a group, for a conversation the store does not know and when no
// contact is found.
QVariantMap ContactPanelViewModel::selected() const {
  if (!context())
    return {};
  const ClientContext& c = *context();
  QString userId;
  const WorkspaceStore* workspace = c.workspace();
  if (const auto& id = workspace->selectedConversationId()) {
    const ConversationSummary* summary = c.conversations()->summary(*id);
    if (!summary || isGroup(*summary))
      return {};
    if (const ConversationMember* peer = peerOf(*summary, c.authStore()->currentUserId().value_or(QString())))
      userId = peer->userId;
  } else if (const auto& draft = workspace->selectedDirectContact()) {
    userId = draft->userId;
  }
  const std::optional<Contact> contact = findContact(c, userId);
  if (!contact)
    return {};
  QVariantMap row = contact->toVariant();
  QVariantList servers;
  // The letter is the first character of the trimmed name in upper case: " murmela" gives "M", and
  // a blank name gives an empty text.
  for (const Server& server : contact->sharedServers)
    servers << QVariantMap{{QStringLiteral("id"), server.id},
                           {QStringLiteral("name"), server.name},
                           {QStringLiteral("iconUrl"), optionalText(server.iconUrl)},
                           {QStringLiteral("letter"), server.name.trimmed().left(1).toUpper()},
                           {QStringLiteral("membersText"),
                            translate(QStringLiteral("social.conversationPanel.sharedServerMembers"),
                                      {{QStringLiteral("count"), server.memberCount}})}};
  row.insert(QStringLiteral("servers"), servers);
  QList<RowAction> actions;
  // Only a friend can be removed; for others the list of actions stays empty.
  if (contact->isFriend)
    actions << RowAction{FriendAction::RemoveFriend, contact->userId,
                         QStringLiteral("social.actions.removeFriend"),
                         QStringLiteral("social.actions.removingFriend")};
  row.insert(QStringLiteral("actions"), buttons(actions));
  row.insert(QStringLiteral("noSharedServerText"),
             translate(contact->isFriend ? QStringLiteral("social.conversationPanel.noSharedServerFriend")
                                         : QStringLiteral("social.conversationPanel.noSharedServerUser")));
  return row;
}

// --- actions

bool ContactPanelViewModel::isRunning(FriendAction action, const QString& targetId) const {
  // The key joins action and target, so the same action can run for two people at once, but not
  // twice for one.
  return m_running.contains(actionKey(action, targetId));
}

// A name that stands for no action is ignored. The call that start() returns is not used here, as
// toasts and changed() tell the user how it ended.
void ContactPanelViewModel::run(const QString& action, const QString& targetId) {
  if (const std::optional<FriendAction> named = actionNamed(action))
    start(*named, targetId);
}

void ContactPanelViewModel::openNewGroupDialog() {
  if (context())
    SocialActions::of(context())->openNewGroupDialog();
}

ApiCall<NoContent> ContactPanelViewModel::start(FriendAction action, const QString& targetId) {
  // Fails without a toast and without touching m_running.
  if (!context() || targetId.isEmpty())
    return ApiCall<NoContent>::failed(ApiError::noAnswer(QStringLiteral("nothing to act on")));
  // Opening a conversation is plain navigation: it makes no friends call, is never marked as
  // running and resolves at once. Without a known contact, the conversation id stays unset and
  // only the user id is passed on.
  if (action == FriendAction::OpenDirectMessage) {
    std::optional<QString> conversationId;
    if (const std::optional<Contact> contact = findContact(*context(), targetId))
      conversationId = contact->directConversationId;
    Navigation::of(context())->openDirectMessage(targetId, conversationId);
    return ApiCall<NoContent>::resolved({});
  }
  const QString key = actionKey(action, targetId);
  // Stops a second press on the same button while the first is still out.
  if (m_running.contains(key))
    return ApiCall<NoContent>::failed(ApiError::noAnswer(QStringLiteral("already running")));
  // Marked before the signal, so the rows read in answer to it already show the busy label. From
  // here on call() or succeeded() has to take the key out again.
  m_running.insert(key);
  Q_EMIT changed();
  return call(action, targetId);
}

ApiCall<NoContent> ContactPanelViewModel::call(FriendAction action, const QString& targetId) {
  ClientContext* c = context();
  FriendsApi* api = c->friendsApi();
  // An accepted request opens a conversation with its sender, found again after the reload.
  QString acceptedUserId;
  if (action == FriendAction::Accept) {
    // The target is the id of a request, so the sender has to be looked up now; after the reload
    // the accepted request may no longer be in the list. The search results serve as a second
    // source when the incoming list does not have it.
    for (const FriendRequest& request : c->friends()->incomingRequests())
      if (request.id == targetId)
        acceptedUserId = request.user.userId;
    for (const UserSearchResult& result : c->friends()->searchResults())
      if (acceptedUserId.isEmpty() && result.friendshipId == targetId)
        acceptedUserId = result.user.userId;
  }
  const ApiCall<NoContent> request = [&] {
    switch (action) {
    case FriendAction::SendRequest:
      return api->sendRequest(targetId);
    case FriendAction::Accept:
      return api->acceptRequest(targetId);
    case FriendAction::Reject:
      return api->rejectRequest(targetId);
    case FriendAction::Withdraw:
      return api->cancelRequest(targetId);
    case FriendAction::RemoveFriend:
      return api->removeFriend(targetId);
    case FriendAction::OpenDirectMessage:
      break;
    }
    return ApiCall<NoContent>::failed(ApiError::noAnswer(QStringLiteral("not a service call")));
  }();
  // Returned to the caller and also captured by both handlers, which settle it later. On success
  // that happens only after the reload in succeeded().
  ApiCall<NoContent> out;
  const QString key = actionKey(action, targetId);
  request.then(
      this,
      [this, action, targetId, acceptedUserId, out](const NoContent&) {
        succeeded(action, targetId, acceptedUserId, out);
      },
      [this, action, key, out](const ApiError& error) {
        // Taken out before changed(), so the rows read next offer the button again. Nothing is
        // reloaded after a failure.
        m_running.remove(key);
        Q_EMIT changed();
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       QString::fromLatin1(outcomeOf(action).fallbackKey)));
        out.reject(error);
      });
  return out;
}

void ContactPanelViewModel::succeeded(FriendAction action, const QString& targetId,
                                      const QString& acceptedUserId, const ApiCall<NoContent>& out) {
  // The action counts as done only when the friends overview has been reloaded, so the button
  // stays busy until the lists are up to date. Whether the reload worked is ignored, since the
  // action itself already has. The callback is not tied to this object, hence the guarded pointer.
  context()->quietReloaders()->reloadFriendsOverview().onEnded(
      [self = QPointer<ContactPanelViewModel>(this), action, targetId, acceptedUserId, out](bool) {
        // With the view model or its context gone there is nothing left to update, so the call is
        // dropped, neither resolved nor rejected.
        if (!self || !self->context()) {
          out.drop();
          return;
        }
        ClientContext* c = self->context();
        self->m_running.remove(actionKey(action, targetId));
        // Results carry a relationship state and a friendship id of their own, so they are asked
        // for again; after a removal they are left as they are.
        if (action != FriendAction::RemoveFriend)
          self->repeatSearch();
        if (action == FriendAction::Accept && !acceptedUserId.isEmpty()) {
          // Looked up in the reloaded list, which may now have the conversation of the new friend.
          // If it does not, the conversation opens by user id alone.
          const Friend* entry = c->friends()->findFriend(acceptedUserId);
          Navigation::of(c)->openDirectMessage(acceptedUserId,
                                               entry ? entry->directConversationId : std::nullopt);
        }
        const Outcome outcome = outcomeOf(action);
        const QString text = self->translate(QString::fromLatin1(outcome.toastKey));
        if (outcome.success)
          c->toasts()->success(text);
        else
          c->toasts()->info(text);
        // Sent after the key has left m_running, so the rows show their normal labels before the
        // caller's own handler runs.
        Q_EMIT self->changed();
        out.resolve({});
      });
}

} // namespace murmela::home
