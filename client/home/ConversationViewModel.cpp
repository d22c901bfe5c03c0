/*
 * Drives the view of one conversation: it follows the selection, loads the history, and derives
 * titles, labels, member lists and message markup from the shared stores. refresh recomputes
 * m_state and calls open when the conversation id has changed; most getters then read m_state or
 * the store's page for m_openId. Requests answer later, so open raises m_generation and answers
 * compare it with the value they were asked under. Adding people and renaming each hold a busy
 * flag until their answer arrives. Voice actions go through hooks on Navigation that may be unset,
 * so each is checked before it is called.
 */
#include "ConversationViewModel.h"

#include "HomeText.h"
#include "core/ClientContext.h"
#include "core/api/ConversationApi.h"
#include "core/api/NotificationApi.h"
#include "core/content/MessageContent.h"
#include "core/content/TypingText.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/VoiceStore.h"
#include "core/state/WorkspaceStore.h"
#include "desktop/ExternalLinkGuard.h"
#include "i18n/Localization.h"
#include "shell/Navigation.h"

#include <QColor>
#include <QSet>

#include <memory>

namespace murmela {

using timeline::ContentSegment;

namespace {

// Goes with the conversation id when the voice store is asked whether the user is in this room.
const QString conversationScope = QStringLiteral("conversation");

// Escapes before putting in the line breaks; in the other order the break tags themselves would be
// escaped and shown as text.
QString escaped(const QString& text) {
  QString out = text.toHtmlEscaped();
  out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
  return out;
}

// A display name of nothing but spaces counts as missing. Otherwise the name is returned as it is,
// not trimmed.
QString nameOf(const QString& displayName, const QString& username) {
  return displayName.trimmed().isEmpty() ? username : displayName;
}

} // namespace

ConversationViewModel::ConversationViewModel(QObject* parent) : ContextBound(parent) {}

ConversationViewModel::~ConversationViewModel() {
  if (!context() || m_openId.isEmpty())
    return;
  leaveHubGroup();
  // Cleared only if it is still this conversation, so an active conversation set elsewhere in the
  // meantime is kept.
  if (context()->conversations()->activeConversationId() == m_openId)
    context()->conversations()->setActiveConversation(std::nullopt);
}

void ConversationViewModel::contextAttached() {
  ClientContext* c = context();
  // The signals below carry different arguments; a lambda without parameters lets them all share
  // one refresh.
  const auto update = [this] { refresh(); };
  connect(c->workspace(), &WorkspaceStore::selectionChanged, this, update);
  connect(c->authStore(), &AuthStore::userChanged, this, update);
  connect(c->localization(), &Localization::languageChanged, this, [this] {
    refresh();
    // The typing line is translated too but has its own signal, which refresh sends only when the
    // conversation changes.
    Q_EMIT typingChanged();
  });
  for (KeyedListModelBase* model : {c->conversations()->summariesModel(), c->friends()->friendsModel()}) {
    connect(model, &QAbstractItemModel::dataChanged, this, update);
    connect(model, &QAbstractItemModel::rowsInserted, this, update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, update);
    connect(model, &QAbstractItemModel::rowsMoved, this, update);
    connect(model, &QAbstractItemModel::modelReset, this, update);
  }
  // Voice state is read from the stores on each call and is not part of m_state, so announcing the
  // change is enough.
  connect(c->voice(), &VoiceStore::changed, this, &ConversationViewModel::changed);
  connect(c->voice(), &VoiceStore::participantsChanged, this, &ConversationViewModel::changed);
  connect(c->voiceRosters(), &VoiceRosterStore::conversationRosterChanged, this, [this](const QString& id) {
    if (id == m_openId)
      Q_EMIT changed();
  });
  connect(c->hubStatus(), &HubStatusStore::typingChanged, this, [this](const QString& scopeId) {
    if (scopeId == m_openId)
      Q_EMIT typingChanged();
  });
  // Picks up a selection made before the context was attached.
  refresh();
}

void ConversationViewModel::refresh() {
  if (!context())
    return;
  // Recomputed on each call, while open runs only for a different id. A new name or a moved
  // summary therefore updates the labels without loading the history again.
  m_state = home::conversationInEffect(*context());
  if (m_state.id != m_openId)
    open(m_state.id);
  Q_EMIT changed();
}

void ConversationViewModel::leaveHubGroup() {
  // Reads m_openId, so it has to run before open assigns the new id. Both callers make sure that
  // the id is not empty.
  context()->realtime()->leaveConversation(m_openId);
}

// Every answer carries the generation it was asked in: one for a conversation no longer open is dropped.
void ConversationViewModel::open(const QString& id) {
  ClientContext* c = context();
  const QString previous = m_openId;
  if (!previous.isEmpty()) {
    leaveHubGroup();
    ConversationMessages* old = c->conversations()->messagesFor(previous);
    // The answers for the previous conversation will be dropped by the generation check in finish,
    // so its loading flag has to be cleared here or it would stay set.
    if (old->loading())
      c->conversations()->setLoading(previous, false);
  }
  // Set before any signal goes out, because handlers read the page and the typing line through
  // m_openId.
  m_openId = id;
  // Raised even when the view closes. Opening A, B and A again gives generations 1, 2 and 3, so
  // the first answer for A is dropped although the id matches again.
  const quint64 generation = ++m_generation;
  c->conversations()->setActiveConversation(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
  Q_EMIT conversationChanged();
  Q_EMIT typingChanged();
  if (id.isEmpty())
    return;
  c->realtime()->joinConversation(id);
  // Set before the requests go out; loadOlder refuses to start while it is on.
  c->conversations()->setLoading(id, true);
  c->notifications()->markConversationNotificationsAsRead(id);
  c->notificationApi()->markConversationAsRead(id); // the local mark stands either way

  // Collects the answers of the two requests below. pending starts at 2 and falls by one with each
  // answer, in whichever order they come, and the last one applies the result.
  struct Load {
    std::optional<ConversationSummary> summary;
    std::optional<MessagePage> page;
    bool failed = false;
    int pending = 2;
  };
  // Shared by the callbacks, which run after open has returned.
  auto load = std::make_shared<Load>();
  const auto finish = [this, load, id, generation] {
    // The count drops first, whatever the generation. Past this line both requests have answered
    // and the conversation is still the one that was opened.
    if (--load->pending > 0 || generation != m_generation)
      return;
    ClientContext* c = context();
    // One failure is enough to discard both results, so a summary is never stored without its
    // messages. Without a failure both optionals are filled, which the dereferences below rely on.
    if (load->failed) {
      c->toasts()->error(tr(QStringLiteral("social.conversationCenter.historyLoadFailed")));
    } else {
      c->conversations()->upsertConversationSummary(*load->summary);
      c->conversations()->setMessages(id, load->page->messages, load->page->hasMore, load->page->oldestId);
      if (const auto& refreshVoice = Navigation::of(c)->voiceHooks().refreshConversationVoiceParticipants)
        refreshVoice(id);
    }
    // Reached after success and failure alike, so the view does not stay in its loading state.
    c->conversations()->setLoading(id, false);
    Q_EMIT changed();
  };
  const auto fail = [load, finish](const ApiError&) {
    load->failed = true;
    finish();
  };
  c->conversationApi()->getConversation(id).then(
      this,
      [load, finish](const ConversationSummary& summary) {
        load->summary = summary;
        finish();
      },
      fail);
  c->conversationApi()->getMessages(id).then(
      this,
      [load, finish](const MessagePage& page) {
        load->page = page;
        finish();
      },
      fail);
}

// Null without a context or an open conversation; the callers in this class check for that.
ConversationMessages* ConversationViewModel::page() const {
  return context() && !m_openId.isEmpty() ? context()->conversations()->messagesFor(m_openId) : nullptr;
}

// Returns true when a request was sent, not when messages have arrived; olderLoaded reports the
// outcome later.
bool ConversationViewModel::loadOlder() {
  ConversationMessages* messages = page();
  // The loading check keeps repeated scrolling from asking for the same page twice. The oldest id
  // is where the next page starts, so without one there is nothing to ask for.
  if (!messages || messages->loading() || !messages->hasMore() || !messages->oldestId())
    return false;
  ClientContext* c = context();
  const QString id = m_openId;
  const quint64 generation = m_generation;
  c->conversations()->setLoading(id, true);
  Q_EMIT changed();
  c->conversationApi()
      ->getMessages(id, messages->oldestId())
      .then(
          this,
          [this, id, generation](const MessagePage& older) {
            // Stored under the captured id, not m_openId, so the messages reach their own
            // conversation even if another one has been opened since.
            context()->conversations()->prependMessages(id, older.messages, older.hasMore, older.oldestId);
            context()->conversations()->setLoading(id, false);
            Q_EMIT changed();
            // olderLoaded concerns the conversation on screen, so it is sent only if that is still
            // the one the page was asked for.
            if (generation == m_generation)
              Q_EMIT olderLoaded(true);
          },
          [this, id, generation](const ApiError&) {
            context()->conversations()->setLoading(id, false);
            Q_EMIT changed();
            if (generation != m_generation)
              return;
            context()->toasts()->error(
                tr(QStringLiteral("social.conversationCenter.olderMessagesLoadFailed")));
            Q_EMIT olderLoaded(false);
          });
  return true;
}

QString ConversationViewModel::tr(const QString& key, const QVariantMap& params) const {
  // Hides QObject::tr within this class, so texts come from Localization. Without a context the
  // key itself is returned.
  return context() ? context()->localization()->translate(key, params) : key;
}

QString ConversationViewModel::title() const {
  if (!context())
    return {};
  if (!m_state.hasSelection())
    return tr(QStringLiteral("social.conversationCenter.title"));
  return home::viewTitle(m_state, *context()->localization());
}

QString ConversationViewModel::kicker() const {
  if (!m_state.hasSelection())
    return tr(QStringLiteral("social.conversationCenter.kicker"));
  return tr(isGroup() ? QStringLiteral("social.conversationCenter.groupConversation")
                      : QStringLiteral("social.conversationCenter.directMessage"));
}

QString ConversationViewModel::subtitle() const {
  if (!m_state.hasSelection())
    return tr(QStringLiteral("social.conversationCenter.subtitle"));
  // Reads the summary without a check, which relies on isGroup being true only when there is one.
  if (isGroup())
    return tr(QStringLiteral("social.conversationCenter.groupSubtitle"),
              {{QStringLiteral("count"), int(m_state.summary->members.size())}});
  // The other person's username comes first, then the draft contact's, then a general text if
  // neither is known.
  if (const auto peer = m_state.peer())
    return tr(QStringLiteral("social.conversationCenter.directSubtitle"),
              {{QStringLiteral("username"), peer->username}});
  if (isDraft())
    return tr(QStringLiteral("social.conversationCenter.newSubtitle"),
              {{QStringLiteral("username"), m_state.draft->username}});
  return tr(QStringLiteral("social.conversationCenter.defaultSubtitle"));
}

QString ConversationViewModel::avatarText() const {
  // Derived from the displayed title, so the letters follow a rename or a change of language.
  return home::avatarLetters(title(), isGroup());
}

QString ConversationViewModel::avatarUrl() const {
  if (isGroup())
    return {};
  // A draft's own picture goes before the peer's. The peer lookup returns by value, so the picture
  // is copied out while peer still exists.
  if (m_state.draft && m_state.draft->avatarUrl)
    return *m_state.draft->avatarUrl;
  if (const auto peer = m_state.peer(); peer && peer->avatarUrl)
    return *peer->avatarUrl;
  return {};
}

QString ConversationViewModel::typeChip() const {
  if (!hasSummary())
    return {};
  return tr(isGroup() ? QStringLiteral("social.conversationCenter.groupTypeChip")
                      : QStringLiteral("social.conversationCenter.directTypeChip"));
}

bool ConversationViewModel::inVoice() const {
  return context() && context()->voice()->isInRoom(conversationScope, m_openId);
}

QList<VoiceParticipant> ConversationViewModel::voiceParticipants() const {
  if (!context() || m_openId.isEmpty())
    return {};
  // While the user is in this call the voice store's own participant list is used; from outside,
  // the roster kept for the conversation.
  return inVoice() ? context()->voice()->participants()
                   : context()->voiceRosters()->conversationParticipants(m_openId);
}

QString ConversationViewModel::voiceChip() const {
  const int count = int(voiceParticipants().size());
  return count > 0 ? tr(QStringLiteral("social.inbox.inVoiceCount"), {{QStringLiteral("count"), count}})
                   : QString();
}

QString ConversationViewModel::lastMessageChip() const {
  if (!m_state.summary || !m_state.summary->lastMessageAt || !context())
    return {};
  const QString when =
      home::shortDateTime(*m_state.summary->lastMessageAt, context()->localization()->currentLanguage());
  // A time that formats to nothing gives no chip, rather than a label with a gap in it.
  return when.isEmpty()
             ? QString()
             : tr(QStringLiteral("social.friendsCenter.lastMessageAt"), {{QStringLiteral("value"), when}});
}

bool ConversationViewModel::voiceConnecting() const {
  return context() && context()->voice()->connecting();
}

QString ConversationViewModel::callLabel() const {
  // Connecting takes over the label here and in joinLeaveLabel, whichever conversation the call
  // belongs to.
  if (voiceConnecting())
    return tr(QStringLiteral("connection.connecting"));
  return tr(isGroup() ? QStringLiteral("social.actions.startGroupCall")
                      : QStringLiteral("social.actions.call"));
}

QString ConversationViewModel::joinLeaveLabel() const {
  if (voiceConnecting())
    return tr(QStringLiteral("connection.connecting"));
  return tr(inVoice() ? QStringLiteral("social.actions.leave") : QStringLiteral("social.actions.join"));
}

// Friends who are not yet members, in the order of the friends list. With members A and B and
// friends B, C and D the result is C and D.
QStringList ConversationViewModel::addPeopleOfferedIds() const {
  if (!context() || !m_state.summary)
    return {};
  QSet<QString> members;
  for (const ConversationMember& member : m_state.summary->members)
    members.insert(member.userId);
  QStringList offered;
  for (const Friend& entry : context()->friends()->friends())
    if (!members.contains(entry.user.userId))
      offered << entry.user.userId;
  return offered;
}

bool ConversationViewModel::canAddPeople() const {
  // In a direct conversation either person may add people, in a group only the owner, and in both
  // cases a friend must be left to offer.
  return hasSummary() && (!isGroup() || m_state.ownedByUser()) && !addPeopleOfferedIds().isEmpty();
}

bool ConversationViewModel::canRename() const {
  return isGroup() && m_state.ownedByUser();
}

QString ConversationViewModel::summaryLine() const {
  if (!hasSummary())
    return tr(QStringLiteral("social.conversationCenter.summary.new"));
  return tr(isGroup() ? QStringLiteral("social.conversationCenter.summary.group")
                      : QStringLiteral("social.conversationCenter.summary.direct"));
}

QVariantList ConversationViewModel::memberPills() const {
  QVariantList pills;
  if (!m_state.summary)
    return pills;
  const QString owner = tr(QStringLiteral("social.conversationCenter.ownerSuffix"));
  for (const ConversationMember& member : m_state.summary->members)
    pills.append(QVariantMap{{QStringLiteral("userId"), member.userId},
                             {QStringLiteral("label"), nameOf(member.displayName, member.username) +
                                                           (member.isOwner ? owner : QString())}});
  return pills;
}

QString ConversationViewModel::draftServerLabel() const {
  return isDraft() ? m_state.draft->sharedServerLabel : QString();
}

QVariantList ConversationViewModel::voicePills() const {
  QVariantList pills;
  const QString muted = tr(QStringLiteral("social.conversationCenter.mutedSuffix"));
  // Goes through voiceParticipants, so the pills and the count in voiceChip describe the same
  // people.
  for (const VoiceParticipant& person : voiceParticipants())
    pills.append(
        QVariantMap{{QStringLiteral("userId"), person.userId},
                    {QStringLiteral("label"), person.displayName + (person.isMuted ? muted : QString())}});
  return pills;
}

bool ConversationViewModel::loading() const {
  const ConversationMessages* messages = page();
  return messages && messages->loading();
}

bool ConversationViewModel::hasMore() const {
  const ConversationMessages* messages = page();
  return messages && messages->hasMore();
}

bool ConversationViewModel::fullyLoaded() const {
  // Without a page loading and hasMore are both false, so the selection check keeps an empty view
  // from counting as fully loaded.
  return m_state.hasSelection() && !loading() && !hasMore();
}

QString ConversationViewModel::introLine() const {
  if (isGroup())
    return tr(QStringLiteral("common.membersCount"),
              {{QStringLiteral("count"), int(m_state.summary->members.size())}});
  if (hasSummary()) {
    const auto peer = m_state.peer();
    // The peer can be missing even though there is a summary; a general text then replaces the
    // username.
    return peer ? QStringLiteral("@") + peer->username
                : tr(QStringLiteral("social.conversationCenter.directLeadLabel"));
  }
  if (m_state.draft)
    return QStringLiteral("@") + m_state.draft->username;
  return tr(QStringLiteral("social.conversationCenter.newLeadLabel"));
}

QString ConversationViewModel::leadText() const {
  if (!hasSummary())
    return tr(QStringLiteral("social.conversationCenter.lead.new"));
  return tr(isGroup() ? QStringLiteral("social.conversationCenter.lead.group")
                      : QStringLiteral("social.conversationCenter.lead.direct"));
}

QString ConversationViewModel::typingText() const {
  if (!context() || m_openId.isEmpty())
    return {};
  return typingLineText(context()->hubStatus()->typing(m_openId), *context()->localization());
}

QString ConversationViewModel::addPeopleTitle() const {
  // Adding people to a direct conversation turns it into a group, so the dialog's title,
  // description and button each have a second wording for that.
  return tr(isGroup() ? QStringLiteral("social.conversationCenter.modal.groupAddMembersTitle")
                      : QStringLiteral("social.conversationCenter.modal.directToGroupTitle"));
}

QString ConversationViewModel::addPeopleDescription() const {
  return tr(isGroup() ? QStringLiteral("social.conversationCenter.modal.groupAddMembersDescription")
                      : QStringLiteral("social.conversationCenter.modal.directToGroupDescription"));
}

QString ConversationViewModel::addPeopleConfirmLabel() const {
  return tr(isGroup() ? QStringLiteral("social.conversationCenter.modal.groupAddMembersConfirm")
                      : QStringLiteral("social.conversationCenter.modal.directToGroupConfirm"));
}

QString ConversationViewModel::addPeopleInitialName() const {
  // A group without a name starts with an empty field; for a direct conversation the field is
  // empty whatever the summary says.
  return isGroup() ? m_state.summary->name.value_or(QString()) : QString();
}

QString ConversationViewModel::renameInitialName() const {
  return m_state.summary ? m_state.summary->name.value_or(QString()) : QString();
}

ApiCall<ConversationSummary> ConversationViewModel::addPeopleTo(const QStringList& userIds,
                                                                const QString& name) {
  // A refused request comes back as a failed call. It does not touch the busy flag and sends no
  // addPeopleFinished, so the caller has to look at the returned call.
  if (!context() || !m_state.summary || userIds.isEmpty() || m_addingPeople)
    return ApiCall<ConversationSummary>::failed(ApiError::noAnswer(QStringLiteral("nobody to add")));
  ClientContext* c = context();
  // Remembered now, because by the time of the answer the conversation may already be a group and
  // the wrong message would be shown.
  const bool wasGroup = isGroup();
  const QString trimmed = name.trimmed();
  m_addingPeople = true;
  Q_EMIT busyChanged();
  // A blank name is sent as no name at all, not as an empty string.
  const auto call = c->conversationApi()->addMembers(
      m_state.summary->id, userIds, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
  call.then(
      this,
      [this, wasGroup](const ConversationSummary& summary) {
        ClientContext* c = context();
        m_addingPeople = false;
        Q_EMIT busyChanged();
        // The summary is stored before it is selected, so the refresh set off by the selection can
        // find it. The id is taken from the answer, not from the conversation that was open.
        c->conversations()->upsertConversationSummary(summary);
        c->workspace()->setSelectedConversationId(summary.id);
        c->toasts()->success(tr(wasGroup
                                    ? QStringLiteral("social.conversationCenter.membersAdded")
                                    : QStringLiteral("social.conversationCenter.directUpgradedToGroup")));
        Q_EMIT addPeopleFinished(true);
      },
      [this](const ApiError& error) {
        // Cleared before the signals go out, so a handler that tries again at once is not refused.
        m_addingPeople = false;
        Q_EMIT busyChanged();
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       QStringLiteral("social.addMembersFailed")));
        Q_EMIT addPeopleFinished(false);
      });
  // The same call is handed back, so the caller can follow the outcome beside the handlers above.
  return call;
}

ApiCall<ConversationSummary> ConversationViewModel::renameTo(const QString& name) {
  const QString trimmed = name.trimmed();
  // Unlike in addPeopleTo, a blank name is refused here. A second rename is refused too until the
  // first has been answered.
  if (!context() || !m_state.summary || trimmed.isEmpty() || m_renaming)
    return ApiCall<ConversationSummary>::failed(ApiError::noAnswer(QStringLiteral("no name")));
  m_renaming = true;
  Q_EMIT busyChanged();
  const auto call = context()->conversationApi()->updateConversation(m_state.summary->id, trimmed);
  call.then(
      this,
      [this](const ConversationSummary& summary) {
        m_renaming = false;
        Q_EMIT busyChanged();
        // Storing the answer changes the summaries model, whose signals bring the new name into
        // m_state through refresh.
        context()->conversations()->upsertConversationSummary(summary);
        context()->toasts()->success(tr(QStringLiteral("social.conversationCenter.groupRenamed")));
        Q_EMIT renameFinished(true);
      },
      [this](const ApiError& error) {
        m_renaming = false;
        Q_EMIT busyChanged();
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       QStringLiteral("social.groupRenameFailed")));
        Q_EMIT renameFinished(false);
      });
  return call;
}

void ConversationViewModel::joinVoice() {
  if (!context() || m_openId.isEmpty())
    return;
  auto& hooks = Navigation::of(context())->voiceHooks();
  if (!hooks.joinConversationVoice) {
    context()->toasts()->error(tr(QStringLiteral("social.voiceJoinFailed")));
    return;
  }
  hooks.joinConversationVoice(m_openId);
  // The participant list is asked for right after the join is started; this hook is optional and
  // its absence is no error.
  if (hooks.refreshConversationVoiceParticipants)
    hooks.refreshConversationVoiceParticipants(m_openId);
}

void ConversationViewModel::leaveVoice() {
  if (!context())
    return;
  auto& hooks = Navigation::of(context())->voiceHooks();
  if (!hooks.leaveConversationVoice) {
    context()->toasts()->error(tr(QStringLiteral("social.conversationCenter.voiceLeaveFailed")));
    return;
  }
  hooks.leaveConversationVoice();
}

void ConversationViewModel::call() {
  if (!context() || m_openId.isEmpty())
    return;
  auto& hooks = Navigation::of(context())->voiceHooks();
  // The caller joins before the others are notified. joinVoice returns nothing, so the ping below
  // follows whatever became of the join.
  if (!inVoice())
    joinVoice();
  if (!hooks.pingConversationVoice) {
    context()->toasts()->error(tr(QStringLiteral("social.callNotificationFailed")));
    return;
  }
  // Both are copied because another conversation may be open when the answer arrives; the refresh
  // and the wording belong to the one that was called.
  const QString id = m_openId;
  const bool group = isGroup();
  hooks.pingConversationVoice(id).then(
      this,
      [this, id, group](const NoContent&) {
        // Looked up again when the answer arrives, so hooks set or replaced in the meantime are
        // the ones used.
        auto& hooks = Navigation::of(context())->voiceHooks();
        if (hooks.refreshConversationVoiceParticipants)
          hooks.refreshConversationVoiceParticipants(id);
        context()->toasts()->success(tr(group ? QStringLiteral("social.conversationCenter.groupCallSent")
                                              : QStringLiteral("social.conversationCenter.directCallSent")));
      },
      [this](const ApiError& error) {
        context()->toasts()->error(resolveErrorMessage(context()->localization(), &error,
                                                       QStringLiteral("social.callNotificationFailed")));
      });
}

void ConversationViewModel::setContentColors(const QVariantMap& colors) {
  // Setting equal colours sends no signal, so bindings do not render the messages again for
  // nothing.
  if (colors == m_contentColors)
    return;
  m_contentColors = colors;
  Q_EMIT contentColorsChanged();
}

// Conversation messages carry no mention tokens: links and broadcast words only.
QString ConversationViewModel::contentHtml(const QString& content) const {
  const auto colour = [this](const char* key) {
    const QColor value(m_contentColors.value(QLatin1String(key)).toString());
    // Alpha is written only when it matters: opaque red gives #ff0000, red with alpha 128 gives
    // #80ff0000. A missing or unreadable colour gives an empty string.
    return value.isValid() ? value.name(value.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb) : QString();
  };
  QString html;
  for (const ContentSegment& segment : timeline::parseContent(content, false)) {
    switch (segment.kind) {
    case ContentSegment::Kind::Link:
      // All three values go into a single arg call, which replaces the markers in one pass. With
      // chained calls a %1 or %2 inside a link or a message would be taken for a marker.
      html += QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                  .arg(segment.url.toHtmlEscaped(), colour("link"), escaped(segment.text));
      break;
    case ContentSegment::Kind::Broadcast:
      html += QStringLiteral("<span style=\"color:%1; background-color:%2;\">%3</span>")
                  .arg(colour("broadcast"), colour("broadcastSurface"), escaped(segment.text));
      break;
    default:
      // Any other kind of segment is shown as plain text, so message text reaches the markup only
      // in escaped form.
      html += escaped(segment.text);
      break;
    }
  }
  // Rich text would otherwise collapse runs of spaces; pre-wrap keeps them and still wraps long
  // lines.
  return QStringLiteral("<span style=\"white-space:pre-wrap\">") + html + QStringLiteral("</span>");
}

QString ConversationViewModel::replyText(const QVariant& replyTo) const {
  const QVariantMap reply = replyTo.toMap();
  // Checked before the content, so a deleted message shows its notice even if the reply still
  // carries text. A value that is not a map reads as empty, not deleted and without content.
  if (reply.value(QStringLiteral("isDeleted")).toBool())
    return tr(QStringLiteral("chat.deletedMessage"));
  const QString content = reply.value(QStringLiteral("content")).toString();
  // A quoted invite shows a fixed label in place of its raw content.
  if (home::inviteCode(content))
    return QStringLiteral("Sunucu daveti");
  return timeline::replyPreviewText(content);
}

QString ConversationViewModel::inviteCodeOf(const QString& content) const {
  // Empty when the content holds no invite, so QML can test the string directly.
  return home::inviteCode(content).value_or(QString());
}

QString ConversationViewModel::timeText(const QString& iso) const {
  return context() ? home::shortDateTime(iso, context()->localization()->currentLanguage()) : QString();
}

QString ConversationViewModel::displayHost(const QString& url) const {
  return timeline::displayHost(url);
}

void ConversationViewModel::openLink(const QString& url, const QString& title) {
  // Hands the address to the guard and opens nothing itself; without a guard the click has no
  // effect. A link without a title is presented by its address.
  if (context() && context()->externalLinkGuard())
    context()->externalLinkGuard()->requestExternalLink(url, title.isEmpty() ? url : title);
}

} // namespace murmela
