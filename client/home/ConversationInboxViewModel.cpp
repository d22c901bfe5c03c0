/*
 * Turns the conversation summaries into inbox rows, together with the header counts and the
 * placeholder shown when there are no rows. Store signals, the filter and the query all end in
 * refresh, which takes each conversation's finished row from m_cache or builds it, filters the
 * rows and passes the list to the model. Whatever changes the content of a cached row has to
 * invalidate or patch it before refresh, or the old row is shown again. The search compares
 * m_needle with a stored haystack, and both must be lower-cased in the same language.
 */
#include "ConversationInboxViewModel.h"

#include "Contacts.h"
#include "HomeText.h"
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/KeyedListModel.h"
#include "core/state/NotificationStore.h"
#include "core/state/ServerStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Formatting.h"
#include "i18n/Localization.h"
#include "shell/Navigation.h"

namespace murmela::home {

// The model matches rows by key and a draft has no conversation id, so it gets a key of its own
// from the contact's user id.
static const QString draftPrefix = QStringLiteral("draft:");

ConversationInboxViewModel::ConversationInboxViewModel(QObject* parent) :
    ContextBound(parent), m_model(new ConversationInboxModel(this)) {}

void ConversationInboxViewModel::contextAttached() {
  ClientContext* c = context();
  KeyedListModelBase* summaries = c->conversations()->summariesModel();
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(summaries, signal, this, &ConversationInboxViewModel::refresh);
  // A move changes the order but not the content of a row, so the cache stays as it is.
  connect(summaries, &QAbstractItemModel::rowsMoved, this, &ConversationInboxViewModel::refresh);
  connect(summaries, &QAbstractItemModel::modelReset, this, &ConversationInboxViewModel::refresh);
  connect(summaries, &QAbstractItemModel::layoutChanged, this, &ConversationInboxViewModel::refresh);
  connect(summaries, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& top, const QModelIndex& bottom) {
            const auto& list = context()->conversations()->summaries();
            // Drops just the conversations in the changed range. The second bound keeps the loop
            // inside the list if it is shorter than the range.
            for (int row = top.row(); row <= bottom.row() && row < list.size(); ++row)
              invalidate(list[row].id);
            refresh();
          });
  // The voice count and its label are part of the cached row, so it has to be built again.
  connect(c->voiceRosters(), &VoiceRosterStore::conversationRosterChanged, this, [this](const QString& id) {
    invalidate(id);
    refresh();
  });
  connect(c->notifications(), &NotificationStore::notificationsChanged, this, [this] {
    const NotificationStore* notifications = context()->notifications();
    // Unread counts are patched in place, which spares titles, previews and haystacks from being
    // rebuilt for each notification.
    for (Built& built : m_cache)
      built.entry.unread = notifications->unreadCountForConversation(built.entry.conversationId);
    refresh();
  });
  connect(c->workspace(), &WorkspaceStore::selectionChanged, this, &ConversationInboxViewModel::refresh);
  // The draft entry is built from what is known of the person.
  KeyedListModelBase* friends = c->friends()->friendsModel();
  connect(friends, &QAbstractItemModel::rowsInserted, this, &ConversationInboxViewModel::refresh);
  connect(friends, &QAbstractItemModel::dataChanged, this, &ConversationInboxViewModel::refresh);
  connect(friends, &QAbstractItemModel::modelReset, this, &ConversationInboxViewModel::refresh);
  // Titles are worked out relative to the signed-in user, so none of the cached rows outlives a
  // change of user.
  connect(c->authStore(), &AuthStore::userChanged, this, &ConversationInboxViewModel::invalidateAll);
  connect(c->localization(), &Localization::languageChanged, this, [this] {
    // Has to come before invalidateAll, whose refresh compares the needle with haystacks
    // lower-cased in the new language.
    m_needle = lowerCaseText(m_query.trimmed(), context()->localization()->currentLanguage());
    Q_EMIT headerChanged();
    // The placeholder key is the same, but its translated title and body share this signal.
    Q_EMIT placeholderChanged();
    invalidateAll();
  });
  // A query set before the context was attached left the needle empty, because the language was
  // not known yet.
  m_needle = lowerCaseText(m_query.trimmed(), c->localization()->currentLanguage());
  refresh();
}

void ConversationInboxViewModel::setFilter(const QString& filter) {
  // Any value other than "direct" or "group" counts as "all", so m_filter holds one of three
  // values.
  const QString next =
      filter == QLatin1String("direct") || filter == QLatin1String("group") ? filter : QStringLiteral("all");
  if (next == m_filter)
    return;
  m_filter = next;
  Q_EMIT filterChanged();
  refresh();
}

void ConversationInboxViewModel::setQuery(const QString& query) {
  if (query == m_query)
    return;
  m_query = query;
  Q_EMIT queryChanged();
  const QString needle =
      context() ? lowerCaseText(query.trimmed(), context()->localization()->currentLanguage()) : QString();
  // Edits that leave the needle alone skip the refresh: going from "ali" to "ali " changes the
  // query but trims to the same needle.
  if (needle == m_needle)
    return;
  m_needle = needle;
  refresh();
}

QString ConversationInboxViewModel::kicker() const {
  return context() ? context()->localization()->translate(QStringLiteral("social.inbox.kicker")) : QString();
}

QString ConversationInboxViewModel::title() const {
  return context() ? context()->localization()->translate(QStringLiteral("social.inbox.title")) : QString();
}

QString ConversationInboxViewModel::subtitle() const {
  if (!context())
    return {};
  const Localization* l10n = context()->localization();
  if (m_conversationCount == 0)
    return l10n->translate(QStringLiteral("social.inbox.emptySubtitle"));
  return l10n->translate(
      QStringLiteral("social.inbox.subtitle"),
      {{QStringLiteral("count"), m_conversationCount}, {QStringLiteral("activeCount"), m_activeVoiceCount}});
}

QString ConversationInboxViewModel::placeholderTitle() const {
  if (!context() || m_placeholder.isEmpty())
    return {};
  // Only "empty" is left as the other value here, since a blank placeholder has already returned.
  return context()->localization()->translate(m_placeholder == QLatin1String("noResults")
                                                  ? QStringLiteral("social.inbox.noResultsTitle")
                                                  : QStringLiteral("social.inbox.noConversationsTitle"));
}

QString ConversationInboxViewModel::placeholderBody() const {
  if (!context() || m_placeholder.isEmpty())
    return {};
  return context()->localization()->translate(m_placeholder == QLatin1String("noResults")
                                                  ? QStringLiteral("social.inbox.noResultsBody")
                                                  : QStringLiteral("social.inbox.noConversationsBody"));
}

void ConversationInboxViewModel::select(const QString& conversationId) {
  if (context() && !conversationId.isEmpty())
    Navigation::of(context())->selectConversationInHome(conversationId);
}

// Only drops the cached row; the caller has to follow with refresh to show the result.
void ConversationInboxViewModel::invalidate(const QString& conversationId) {
  m_cache.remove(conversationId);
}

void ConversationInboxViewModel::invalidateAll() {
  m_cache.clear();
  refresh();
}

// Returns the cached row or builds and stores it. The reference points into m_cache, so use it
// before the next insertion or removal there. The selected flag is left false because refresh sets
// it on its own copy.
const ConversationInboxViewModel::Built&
ConversationInboxViewModel::built(const ConversationSummary& summary) {
  auto found = m_cache.constFind(summary.id);
  if (found != m_cache.constEnd())
    return *found;
  const ClientContext* c = context();
  const Localization& l10n = *c->localization();
  const Language language = l10n.currentLanguage();
  Built made;
  InboxEntry& e = made.entry;
  e.key = summary.id;
  e.conversationId = summary.id;
  e.group = isGroup(summary);
  e.title =
      conversationTitle(summary, c->authStore()->currentUserId().value_or(QString()), inboxFallbacks(), l10n);
  e.avatarLetters = avatarLetters(e.title, e.group);
  // A conversation without messages shows the time of its last update instead.
  e.time = shortDateTime(summary.lastMessageAt.value_or(summary.updatedAt), language);
  e.kindLabel = l10n.translate(e.group ? QStringLiteral("social.inbox.groupLabel")
                                       : QStringLiteral("social.inbox.directLabel"));
  e.voiceCount = int(c->voiceRosters()->conversationParticipants(summary.id).size());
  if (e.voiceCount > 0)
    e.voiceLabel = l10n.translate(QStringLiteral("social.inbox.inVoiceCount"),
                                  {{QStringLiteral("count"), e.voiceCount}});
  e.unread = c->notifications()->unreadCountForConversation(summary.id);
  e.preview = inboxPreview(summary.lastMessage, l10n);
  // The space keeps the last word of the title from running into the first word of the message.
  // Without a last message the haystack is the title and that space.
  made.haystack = lowerCaseText(e.title + QLatin1Char(' ') +
                                    (summary.lastMessage ? summary.lastMessage->content : QString()),
                                language);
  return *m_cache.insert(summary.id, std::move(made));
}

std::optional<InboxEntry> ConversationInboxViewModel::draftEntry() const {
  const WorkspaceStore* workspace = context()->workspace();
  const auto& draft = workspace->selectedDirectContact();
  // A selected conversation takes precedence over the picked contact, so the draft row disappears
  // as soon as there is one.
  if (!draft || workspace->selectedConversationId())
    return std::nullopt;
  const std::optional<Contact> contact = findContact(*context(), draft->userId);
  if (!contact)
    return std::nullopt;
  InboxEntry e;
  e.key = draftPrefix + contact->userId;
  e.draft = true;
  e.title = contact->displayName;
  e.avatarLetters = avatarLetters(contact->displayName, false);
  e.avatarUrl = contact->avatarUrl;
  e.kindLabel = context()->localization()->translate(QStringLiteral("social.inbox.newDirectMessage"));
  e.preview = contact->sharedServerLabel;
  // The draft exists only while no conversation is selected, so it can always carry the mark.
  e.selected = true;
  return e;
}

void ConversationInboxViewModel::refresh() {
  if (!context())
    return;
  const QList<ConversationSummary>& summaries = context()->conversations()->summaries();
  const std::optional<QString>& selected = context()->workspace()->selectedConversationId();
  const bool wantGroups = m_filter == QLatin1String("group");
  const bool wantDirect = m_filter == QLatin1String("direct");

  QList<InboxEntry> rows;
  // The draft goes first and passes neither filter nor search, so while it is there the list is
  // not empty and no placeholder appears.
  if (std::optional<InboxEntry> draft = draftEntry())
    rows << std::move(*draft);
  int active = 0;
  for (const ConversationSummary& summary : summaries) {
    const Built& b = built(summary);
    // Counted before filtering, because the header describes the whole inbox: with three
    // conversations, two of them in voice, and a filter that shows one, it still reports 3 and 2.
    if (b.entry.voiceCount > 0)
      ++active;
    if ((wantGroups && !b.entry.group) || (wantDirect && b.entry.group))
      continue;
    if (!m_needle.isEmpty() && !b.haystack.contains(m_needle))
      continue;
    rows << b.entry;
    // Marks the copy in rows, so a change of selection needs no rebuilt cache entry.
    rows.last().selected = selected && *selected == summary.id;
  }
  // Conversations that left the store take their rows' cache with them.
  if (m_cache.size() > summaries.size()) {
    // The loop above has cached each summary, so a larger cache must hold leftovers. Comparing the
    // sizes first avoids building this set on an ordinary keystroke.
    QSet<QString> present;
    for (const ConversationSummary& summary : summaries)
      present.insert(summary.id);
    m_cache.removeIf([&](const auto& item) { return !present.contains(item.key()); });
  }
  m_model->setRows(std::move(rows));

  // Read after setRows, since it depends on the rows now in the model. An empty model means
  // "empty" without conversations and "noResults" when the filter or the query hid them.
  const QString placeholder = !m_model->isEmpty()   ? QString()
                              : summaries.isEmpty() ? QStringLiteral("empty")
                                                    : QStringLiteral("noResults");
  if (summaries.size() != m_conversationCount || active != m_activeVoiceCount) {
    m_conversationCount = int(summaries.size());
    m_activeVoiceCount = active;
    Q_EMIT headerChanged();
  }
  if (placeholder != m_placeholder) {
    m_placeholder = placeholder;
    Q_EMIT placeholderChanged();
  }
}

} // namespace murmela::home
