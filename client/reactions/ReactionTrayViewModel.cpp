/*
 * Turns one message's reactions into the rows and flags QML shows, and sends the user's changes to
 * the channel or the conversation API, depending on the scope. Answers are written to the store of
 * that scope, not to the list held here, which changes through setReactions. Requests outlive the
 * row's stay on a message, so each callback compares a counter it captured with the current one
 * before touching tray state: m_target for the message, m_detailsGeneration for the dialog,
 * m_customGeneration for the picker's emoji list. Any new request must capture its ids and its
 * counter before it is sent.
 */
#include "ReactionTrayViewModel.h"

#include "ReactionLists.h"
#include "core/ClientContext.h"
#include "core/api/ApiError.h"
#include "core/api/ConversationApi.h"
#include "core/api/MessageApi.h"
#include "core/api/ServerApi.h"
#include "core/api/UserApi.h"
#include "core/session/AuthStore.h"
#include "core/state/ChannelRights.h"
#include "core/state/ConversationStore.h"
#include "core/state/MessageStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "i18n/Localization.h"

#include <QPointer>

namespace murmela::reactions {

namespace {

// Builds the map shared by the pill row and the head of the details dialog, so a key changed here
// changes both. For a reaction named "party" with count 3 the label is "party ile tepki verildi, 3
// kişi" and the subtitle "3 tepki".
QVariantMap pillOf(const Reaction& r, bool busy) {
  const QString name = reactionName(r);
  const QString count = QString::number(r.count);
  // Fixed Turkish texts of the tray, not dictionary entries.
  return {{QStringLiteral("key"), r.key},
          {QStringLiteral("kind"), r.kind},
          {QStringLiteral("emoji"), r.unicodeEmoji.value_or(QString())},
          {QStringLiteral("imageUrl"), r.customEmoji ? r.customEmoji->imageUrl : QString()},
          {QStringLiteral("name"), name},
          {QStringLiteral("count"), r.count},
          {QStringLiteral("mine"), r.reactedByCurrentUser},
          {QStringLiteral("busy"), busy},
          {QStringLiteral("label"),
           name + QStringLiteral(" ile tepki verildi, ") + count + QStringLiteral(" kişi")},
          {QStringLiteral("detailsLabel"), name + QStringLiteral(" tepkisini görüntüle")},
          {QStringLiteral("subtitle"), count + QStringLiteral(" tepki")}};
}

} // namespace

ReactionTrayViewModel::ReactionTrayViewModel(QObject* parent) : ContextBound(parent) {}

// Rights depend on server and channel data, so changes in either are passed on as rightsChanged.
// Channel changes of other servers are ignored.
void ReactionTrayViewModel::contextAttached() {
  ServerStore* servers = context()->servers();
  connect(servers, &ServerStore::serversChanged, this, &ReactionTrayViewModel::rightsChanged);
  connect(servers, &ServerStore::channelsChanged, this, [this](const QString& serverId) {
    if (serverId == m_serverId)
      Q_EMIT rightsChanged();
  });
  // addVisible depends on canReact but notifies through pillsChanged, so a change of rights has to
  // raise that signal too. The link is made before the emit below, so that this first one reaches
  // the pills as well.
  connect(this, &ReactionTrayViewModel::rightsChanged, this, &ReactionTrayViewModel::pillsChanged);
  Q_EMIT rightsChanged();
}

// Empty without a context or a signed-in user.
QString ReactionTrayViewModel::currentUserId() const {
  return context() ? context()->authStore()->currentUserId().value_or(QString()) : QString();
}

QString ReactionTrayViewModel::translate(const QString& key) const {
  return context() ? context()->localization()->translate(key) : QString();
}

// Like the id setters below, returns early on an equal value: retarget closes the picker and the
// dialog and forgets the running requests, which must not happen when a binding hands over the
// same value again.
void ReactionTrayViewModel::setScope(const QString& scope) {
  if (scope == m_scope)
    return;
  m_scope = scope;
  retarget();
}

void ReactionTrayViewModel::setServerId(const QString& id) {
  if (id == m_serverId)
    return;
  m_serverId = id;
  retarget();
}

void ReactionTrayViewModel::setChannelId(const QString& id) {
  if (id == m_channelId)
    return;
  m_channelId = id;
  retarget();
}

void ReactionTrayViewModel::setConversationId(const QString& id) {
  if (id == m_conversationId)
    return;
  m_conversationId = id;
  retarget();
}

void ReactionTrayViewModel::setMessageId(const QString& id) {
  if (id == m_messageId)
    return;
  m_messageId = id;
  retarget();
}

// Another message (a recycled row) or another place: nothing open or running carries over; the custom list
// stays while its source is the same.
void ReactionTrayViewModel::retarget() {
  // Raised first: from here on, answers to requests of the previous message no longer match and
  // leave the busy set and the dialog alone.
  ++m_target;
  m_busy.clear();
  m_pickerOpen = false;
  resetDetails();
  // The key joins source and server, such as "server" + "s1" = "servers1". It starts empty while
  // customSource never is, so the first retarget always takes this branch. Moving between messages
  // of one server keeps the key, and with it the loaded emoji.
  if (customSource() + m_serverId != m_customKey) {
    m_customKey = customSource() + m_serverId;
    m_custom.clear();
    m_customLoaded = false;
    m_customLoading = false;
    // Makes the answer of a load still running for the old source count as stale, so it cannot
    // fill the list just cleared.
    ++m_customGeneration;
  }
  Q_EMIT targetChanged();
  Q_EMIT rightsChanged();
  Q_EMIT pickerChanged();
  Q_EMIT detailsChanged();
}

// Takes the row's list, then refreshes the open dialog's reaction so its count and own mark
// follow. When the reaction is no longer found, the last copy stays selected, and the dialog keeps
// a name and image to show.
void ReactionTrayViewModel::setReactions(const QVariantList& reactions) {
  m_reactionsValue = reactions;
  m_reactions = reactionsFromVariant(reactions);
  if (m_selected) {
    if (const auto fresh = findReaction(requestKey(requestFor(*m_selected))))
      m_selected = fresh;
    Q_EMIT detailsChanged();
  }
  Q_EMIT reactionsChanged();
  Q_EMIT pillsChanged();
}

void ReactionTrayViewModel::setShowAddWhenEmpty(bool show) {
  if (show == m_showAddWhenEmpty)
    return;
  m_showAddWhenEmpty = show;
  Q_EMIT reactionsChanged();
  Q_EMIT pillsChanged();
}

// Looks a message up in the store of the given scope; null without a context, a loaded page or the
// message. Scope and ids are parameters, not the members, because toggle's callback asks for the
// message it was sent for after the row may have moved on.
const Message* ReactionTrayViewModel::stored(bool channel, const QString& scopeId,
                                             const QString& messageId) const {
  if (!context())
    return nullptr;
  if (channel)
    return context()->messages()->message(scopeId, messageId);
  const ConversationMessages* page = context()->conversations()->pageOf(scopeId);
  return page ? page->list()->find(messageId) : nullptr;
}

// Prefers the store, which can be ahead of the list the row last handed in. Deciding between add
// and remove on the older list could send the wrong one.
QList<Reaction> ReactionTrayViewModel::currentReactions() const {
  const Message* m = stored(channelScope(), channelScope() ? m_channelId : m_conversationId, m_messageId);
  return m ? m->reactions : m_reactions;
}

// Accepts the reaction's own key as well as its request key, since the two can differ: "unicode:👍"
// and "👍" both find the same entry. Pills pass the former, setReactions the latter. The first
// match wins.
std::optional<Reaction> ReactionTrayViewModel::findReaction(const QString& key) const {
  for (const Reaction& r : currentReactions())
    if (r.key == key || requestKey(requestFor(r)) == key)
      return r;
  return std::nullopt;
}

// Entries with a count of zero get no pill. The busy set holds request keys, so the lookup
// converts each reaction the same way toggle does; using r.key would miss entries whose key is
// written differently.
QVariantList ReactionTrayViewModel::pills() const {
  QVariantList out;
  for (const Reaction& r : m_reactions)
    if (r.count > 0)
      out.append(pillOf(r, m_busy.contains(requestKey(requestFor(r)))));
  return out;
}

// Conversations need no right to react. In a channel the answer is false until a context is
// attached.
bool ReactionTrayViewModel::canReact() const {
  if (!channelScope())
    return true;
  return context() && ownerOrChannelAllows(*context()->servers(), m_serverId, m_channelId, currentUserId(),
                                           {"Administrator", "AddReactions"});
}

// Always false in conversations, which also keeps detailUsers from marking other people's rows
// removable there.
bool ReactionTrayViewModel::canManageReactions() const {
  if (!channelScope())
    return false;
  return context() && ownerOrChannelAllows(*context()->servers(), m_serverId, m_channelId, currentUserId(),
                                           {"Administrator", "ManageReactions"});
}

// The right comes first, then the setting, then the pills: with showAddWhenEmpty off, a list
// holding only zero counts hides the button, and one reaction with count 1 shows it.
bool ReactionTrayViewModel::addVisible() const {
  if (!canReact())
    return false;
  if (m_showAddWhenEmpty)
    return true;
  for (const Reaction& r : m_reactions)
    if (r.count > 0)
      return true;
  return false;
}

QStringList ReactionTrayViewModel::quickEmojiList() const {
  return quickEmoji();
}

// Marks the emoji busy, sends the request and stores the resulting list. The busy key is the
// custom id or the emoji, so different emoji can be sent side by side while a second click on the
// same one gets a failed call.
ApiCall<ReactionsUpdate> ReactionTrayViewModel::toggle(const ReactionEmoji& request, bool remove,
                                                       const std::optional<CustomEmojiRef>& picked) {
  const QString key = requestKey(request);
  if (!context() || key.isEmpty() || m_busy.contains(key) || m_messageId.isEmpty())
    return ApiCall<ReactionsUpdate>::failed(ApiError::noAnswer(QStringLiteral("no reaction to send")));
  m_busy.insert(key);
  Q_EMIT pillsChanged();

  ApiCall<ReactionsUpdate> call;
  if (channelScope()) {
    MessageApi* api = context()->messageApi();
    call = remove ? api->removeReaction(m_channelId, m_messageId, request)
                  : api->addReaction(m_channelId, m_messageId, request);
  } else {
    ConversationApi* api = context()->conversationApi();
    call = remove ? api->removeReaction(m_conversationId, m_messageId, request)
                  : api->addReaction(m_conversationId, m_messageId, request);
  }
  const quint64 target = m_target;
  // Clears the busy mark only while the tray is still on the same message. After a move the set
  // was emptied and may hold the same emoji for a request on the new message, which this answer
  // must not release.
  auto finish = [this, key, target] {
    if (target == m_target && m_busy.remove(key))
      Q_EMIT pillsChanged();
  };
  // The store write belongs to the message the request was for, even if the row moved on meanwhile.
  const QString scopeId = channelScope() ? m_channelId : m_conversationId;
  // Copied before the answer arrives, because the callbacks run later and the members may then
  // name another message or scope.
  const QString messageId = m_messageId;
  const bool channel = channelScope();
  call.then(
      this,
      [this, finish, request, remove, picked, target, scopeId, messageId,
       channel](const ReactionsUpdate& update) {
        finish();
        QList<Reaction> list;
        if (update) {
          list = *update;
        } else {
          // Worked out from the latest list: the store's, else (same message still) the one handed in.
          const Message* m = stored(channel, scopeId, messageId);
          // Not in the store, and m_reactions now belongs to another message: there is no list to
          // work from, so nothing is written.
          if (!m && target != m_target)
            return;
          // applyOwnReaction takes its list by value, so the stored list stays as it was until the
          // setter below replaces it.
          list = applyOwnReaction(m ? m->reactions : m_reactions, request, remove, picked);
        }
        if (channel)
          context()->messages()->setMessageReactions(scopeId, messageId, list);
        else
          context()->conversations()->setConversationMessageReactions(scopeId, messageId, list);
      },
      [this, finish](const ApiError& error) {
        finish();
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       QStringLiteral("chat.reactionApplyFailed")));
      });
  return call;
}

// Whether this adds or removes is read from the current reaction, not from the pill that was
// clicked. An unknown key does nothing.
void ReactionTrayViewModel::togglePill(const QString& key) {
  if (!canReact())
    return;
  if (const auto r = findReaction(key))
    toggle(requestFor(*r), r->reactedByCurrentUser);
}

// Custom reactions are skipped in the search, so one that also carries this emoji text does not
// turn an add into a remove. The picker closes even when toggle declines the request.
void ReactionTrayViewModel::pickUnicode(const QString& emoji) {
  ReactionEmoji request;
  request.unicodeEmoji = emoji;
  bool mine = false;
  for (const Reaction& r : currentReactions())
    if (r.kind != QLatin1String("custom") && r.unicodeEmoji == emoji && r.reactedByCurrentUser)
      mine = true;
  toggle(request, mine);
  closePicker();
}

void ReactionTrayViewModel::pickCustom(const QString& emojiId) {
  ReactionEmoji request;
  request.customEmojiId = emojiId;
  bool mine = false;
  for (const Reaction& r : currentReactions())
    if (r.kind == QLatin1String("custom") && r.customEmoji && r.customEmoji->id == emojiId &&
        r.reactedByCurrentUser)
      mine = true;
  // Carries the name and image from the loaded list, so that a reaction new to the message can be
  // drawn if the service answers without a list. It stays unset when the id is not among the
  // loaded emoji.
  std::optional<CustomEmojiRef> picked;
  for (const Emoji& e : m_custom)
    if (e.id == emojiId)
      picked = CustomEmojiRef{e.id, e.name, e.imageUrl};
  toggle(request, mine, picked);
  closePicker();
}

// "none" means a channel without a server id; loadCustomEmoji sends nothing in that state.
QString ReactionTrayViewModel::customSource() const {
  if (!channelScope())
    return QStringLiteral("global");
  return m_serverId.isEmpty() ? QStringLiteral("none") : QStringLiteral("server");
}

// The tooltip names the origin only for external emoji with a known server: "wave" from "Harbor"
// reads "wave • Harbor", otherwise just "wave".
QVariantList ReactionTrayViewModel::customEmoji() const {
  QVariantList out;
  for (const Emoji& e : m_custom) {
    const QString source = e.sourceServerName.value_or(QString());
    out.append(
        QVariantMap{{QStringLiteral("id"), e.id},
                    {QStringLiteral("name"), e.name},
                    {QStringLiteral("imageUrl"), e.imageUrl},
                    {QStringLiteral("isExternal"), e.isExternal},
                    {QStringLiteral("sourceServerName"), source},
                    {QStringLiteral("toolTip"),
                     e.isExternal && !source.isEmpty() ? e.name + QStringLiteral(" • ") + source : e.name}});
  }
  return out;
}

// The picker is shown before its custom emoji are asked for, so the quick emoji need not wait for
// the answer.
void ReactionTrayViewModel::openPicker() {
  if (m_pickerOpen)
    return;
  m_pickerOpen = true;
  Q_EMIT pickerChanged();
  loadCustomEmoji();
}

void ReactionTrayViewModel::closePicker() {
  if (!m_pickerOpen)
    return;
  m_pickerOpen = false;
  Q_EMIT pickerChanged();
}

void ReactionTrayViewModel::togglePicker() {
  m_pickerOpen ? closePicker() : openPicker();
}

// Once per source: an empty answer counts as loaded, a failure leaves the section empty until the
// picker opens again.
void ReactionTrayViewModel::loadCustomEmoji() {
  const QString source = customSource();
  if (!context() || source == QLatin1String("none") || m_customLoaded || m_customLoading)
    return;
  m_customLoading = true;
  Q_EMIT pickerChanged();
  const quint64 generation = ++m_customGeneration;
  const ApiCall<QList<Emoji>> call = source == QLatin1String("global")
                                         ? context()->userApi()->getEmojis()
                                         : context()->serverApi()->getEmojis(m_serverId);
  call.then(
      this,
      [this, generation](const QList<Emoji>& list) {
        // Checked before anything is changed: a stale answer must not end the loading state of a
        // newer request.
        if (generation != m_customGeneration)
          return;
        m_custom = list;
        m_customLoaded = true;
        m_customLoading = false;
        Q_EMIT pickerChanged();
      },
      [this, generation](const ApiError&) {
        if (generation != m_customGeneration)
          return;
        // m_customLoaded stays false, which is what lets the next opening try again.
        m_customLoading = false;
        Q_EMIT pickerChanged();
      });
}

QVariantMap ReactionTrayViewModel::selectedReaction() const {
  return m_selected ? pillOf(*m_selected, m_busy.contains(requestKey(requestFor(*m_selected))))
                    : QVariantMap();
}

// Flattens the entries into one row per user and entry, so a person listed under two entries
// appears twice, told apart by key. The user's own rows are removable without any right; the
// others need canManageReactions. An empty display name falls back to the username, which then
// also supplies the initial.
QVariantList ReactionTrayViewModel::detailUsers() const {
  const bool manage = canManageReactions();
  QVariantList out;
  for (const ReactionDetail& entry : m_details)
    for (const ReactionUser& u : entry.users) {
      const QString shown = u.displayName.isEmpty() ? u.username : u.displayName;
      out.append(QVariantMap{{QStringLiteral("key"), entry.reaction.key},
                             {QStringLiteral("userId"), u.userId},
                             {QStringLiteral("displayName"), shown},
                             {QStringLiteral("username"), u.username},
                             {QStringLiteral("avatarUrl"), u.avatarUrl.value_or(QString())},
                             {QStringLiteral("initial"), shown.left(1).toUpper()},
                             {QStringLiteral("isCurrentUser"), u.isCurrentUser},
                             {QStringLiteral("removable"), u.isCurrentUser || manage}});
    }
  return out;
}

// Raising the generation drops any answer still on its way, which would otherwise fill the cleared
// dialog. Emits nothing: the callers send detailsChanged once their own changes are done.
void ReactionTrayViewModel::resetDetails() {
  ++m_detailsGeneration;
  m_detailsOpen = false;
  m_selected.reset();
  m_details.clear();
  m_detailsLoading = false;
  m_detailsError.clear();
}

void ReactionTrayViewModel::openDetails(const QString& key) {
  const auto reaction = findReaction(key);
  if (!reaction)
    return;
  m_selected = reaction;
  m_detailsOpen = true;
  m_detailsError.clear();
  loadDetails();
}

// Does nothing when already closed, so clearAll can call it without checking and without a
// needless signal.
void ReactionTrayViewModel::closeDetails() {
  if (!m_detailsOpen && !m_selected)
    return;
  resetDetails();
  Q_EMIT detailsChanged();
}

// Each call outdates the one before, so of two overlapping loads only the later fills the list.
// The rows already shown stay until the answer arrives; a failure replaces them with the error
// text.
ApiCall<QList<ReactionDetail>> ReactionTrayViewModel::loadDetails() {
  if (!context() || !m_selected)
    return ApiCall<QList<ReactionDetail>>::failed(ApiError::noAnswer(QStringLiteral("no reaction selected")));
  const quint64 generation = ++m_detailsGeneration;
  m_detailsLoading = true;
  Q_EMIT detailsChanged();
  const ReactionEmoji request = requestFor(*m_selected);
  const ApiCall<QList<ReactionDetail>> call =
      channelScope()
          ? context()->messageApi()->getReactionDetails(m_channelId, m_messageId, request)
          : context()->conversationApi()->getReactionDetails(m_conversationId, m_messageId, request);
  call.then(
      this,
      [this, generation](const QList<ReactionDetail>& details) {
        if (generation != m_detailsGeneration)
          return;
        m_details = details;
        m_detailsLoading = false;
        m_detailsError.clear();
        Q_EMIT detailsChanged();
      },
      [this, generation](const ApiError& error) {
        if (generation != m_detailsGeneration)
          return;
        m_details.clear();
        m_detailsLoading = false;
        m_detailsError = resolveErrorMessage(context()->localization(), &error,
                                             QStringLiteral("chat.reactionUsersLoadFailed"));
        Q_EMIT detailsChanged();
      });
  return call;
}

ApiCall<ReactionsUpdate> ReactionTrayViewModel::removeOwnFromDetails() {
  if (!m_selected)
    return ApiCall<ReactionsUpdate>::failed(ApiError::noAnswer(QStringLiteral("no reaction selected")));
  const ApiCall<ReactionsUpdate> call = toggle(requestFor(*m_selected), true);
  const quint64 target = m_target;
  // The QPointer stands in for the receiver that then() is given elsewhere: without it the
  // callback could run on a destroyed tray.
  call.onEnded([self = QPointer<ReactionTrayViewModel>(this), target](bool) {
    if (!self || target != self->m_target)
      return;
    // Reads the user list again, since the toggle's answer only updates the reactions of the
    // message, not the names in the dialog.
    if (self->m_selected)
      self->loadDetails();
    else
      self->closeDetails();
  });
  return call;
}

ApiCall<ReactionsUpdate> ReactionTrayViewModel::removeUser(const QString& userId) {
  // Only channel messages let a manager remove another user's reaction.
  if (!context() || !channelScope() || !m_selected || userId.isEmpty())
    return ApiCall<ReactionsUpdate>::failed(ApiError::noAnswer(QStringLiteral("not removable here")));
  // Comes before the check for the manager right, because removing one's own reaction needs none.
  // It also goes through toggle, so the busy rule covers it.
  if (userId == currentUserId())
    return removeOwnFromDetails();
  if (!canManageReactions())
    return ApiCall<ReactionsUpdate>::failed(ApiError::noAnswer(QStringLiteral("not a reaction manager")));
  const QString channelId = m_channelId;
  const QString messageId = m_messageId;
  const quint64 target = m_target;
  const ApiCall<ReactionsUpdate> call =
      context()->messageApi()->removeUserReaction(channelId, messageId, userId, requestFor(*m_selected));
  call.then(
      this,
      [this, channelId, messageId, target](const ReactionsUpdate& update) {
        // The store is written even if the tray has moved on, since the ids are those of the
        // request; only the reload below depends on the tray still showing that message.
        if (update)
          context()->messages()->setMessageReactions(channelId, messageId, *update);
        if (target == m_target && m_selected)
          loadDetails();
      },
      [this](const ApiError& error) {
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       QStringLiteral("chat.reactionRemoveFailed")));
      });
  return call;
}

// Empties the list in the store of the scope the request was sent for. The dialog closes only if
// the tray is still on that message, so a dialog opened on another one meanwhile stays open.
ApiCall<NoContent> ReactionTrayViewModel::clearAll() {
  if (!context() || m_messageId.isEmpty())
    return ApiCall<NoContent>::failed(ApiError::noAnswer(QStringLiteral("no message")));
  const bool channel = channelScope();
  const QString scopeId = channel ? m_channelId : m_conversationId;
  const QString messageId = m_messageId;
  const quint64 target = m_target;
  const ApiCall<NoContent> call = channel
                                      ? context()->messageApi()->clearAllReactions(scopeId, messageId)
                                      : context()->conversationApi()->clearAllReactions(scopeId, messageId);
  call.then(
      this,
      [this, channel, scopeId, messageId, target](const NoContent&) {
        if (channel)
          context()->messages()->setMessageReactions(scopeId, messageId, {});
        else
          context()->conversations()->setConversationMessageReactions(scopeId, messageId, {});
        if (target == m_target)
          closeDetails();
      },
      [this](const ApiError& error) {
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       QStringLiteral("chat.reactionsClearFailed")));
      });
  return call;
}

} // namespace murmela::reactions
