/*
 * Turns the user's servers, channels and conversations into one searchable list and keeps the
 * state of the popup that shows it. Data moves in two steps: the entry source fills m_entries with
 * everything on offer, then rebuild() ranks that against the query into m_rows, which is what
 * views read. A new query repeats only the second step, while opening, a new language or a changed
 * source repeats both. A closed switcher has no rows and ignores refresh(). The selection is a
 * plain row number, so rebuild() pulls it back when the rows become too few for it.
 */
#include "QuickSwitcher.h"

#include "i18n/Formatting.h"
#include "i18n/Translate.h"

#include <algorithm>

namespace murmela {

QString QuickSwitcherEntry::kindName(Kind kind) {
  switch (kind) {
  case Kind::Server:
    return QStringLiteral("server");
  case Kind::Channel:
    return QStringLiteral("channel");
  case Kind::Conversation:
    break;
  }
  // Conversation leaves the switch by break, so this return also gives a value outside the enum a
  // name.
  return QStringLiteral("conversation");
}

namespace {

// Administrator is enough by itself, even when ViewChannel is not in the channel's list.
bool canView(const Channel& channel) {
  return channel.effectivePermissions.contains(QLatin1String("ViewChannel")) ||
         channel.effectivePermissions.contains(QLatin1String("Administrator"));
}

} // namespace

QString conversationDisplayName(const ConversationSummary& conversation, const QString& currentUserId,
                                Language language) {
  // A name made only of spaces counts as no name, but one that passes is returned untrimmed.
  if (conversation.name && !conversation.name->trimmed().isEmpty())
    return *conversation.name;
  QStringList others;
  for (const ConversationMember& member : conversation.members) {
    if (member.userId == currentUserId)
      continue;
    others << (member.displayName.isEmpty() ? member.username : member.displayName);
  }
  // A member with neither display name nor username leaves an empty string, which would show as a
  // stray comma in the joined names.
  others.removeAll(QString());
  if (!others.isEmpty())
    return others.join(QStringLiteral(", "));
  return translateFor(language, QStringLiteral("quickSwitcher.unknown"));
}

QVector<QuickSwitcherEntry> buildQuickSwitcherEntries(
    const QList<Server>& servers, const std::function<QList<Channel>(const QString& serverId)>& channelsOf,
    const QList<ConversationSummary>& conversations, const QString& currentUserId, Language language) {
  using Kind = QuickSwitcherEntry::Kind;
  QVector<QuickSwitcherEntry> entries;
  for (const Server& server : servers) {
    QuickSwitcherEntry entry;
    entry.kind = Kind::Server;
    entry.id = server.id;
    entry.name = server.name;
    entry.iconUrl = server.iconUrl.value_or(QString());
    entries << entry;
    // Without a channel lookup the servers are still listed, only with no channels under them.
    if (!channelsOf)
      continue;
    for (const Channel& channel : channelsOf(server.id)) {
      if ((channel.type != QLatin1String("text") && channel.type != QLatin1String("voice")) ||
          !canView(channel))
        continue;
      QuickSwitcherEntry row;
      row.kind = Kind::Channel;
      row.id = channel.id;
      row.name = channel.name;
      row.serverId = server.id;
      row.serverName = server.name;
      row.channelType = channel.type;
      entries << row;
    }
  }
  for (const ConversationSummary& conversation : conversations) {
    QuickSwitcherEntry entry;
    entry.kind = Kind::Conversation;
    entry.id = conversation.id;
    entry.name = conversationDisplayName(conversation, currentUserId, language);
    // The count is the size of the whole member list; unlike the display name, it does not leave
    // out the current user.
    entry.detail = conversation.type == QLatin1String("group")
                       ? translateFor(language, QStringLiteral("quickSwitcher.groupDmDetail"),
                                      {{QStringLiteral("count"), int(conversation.members.size())}})
                       : translateFor(language, QStringLiteral("quickSwitcher.directDmDetail"));
    entries << entry;
  }
  return entries;
}

// Both arguments must already be in lower case, as the comparisons are case-sensitive. For the
// query "gen", the name "gen" scores 1000, "general" 500 and "the general" 196, since its match
// starts at index 4. A match at index 200 still scores 0 and is kept; one further in goes negative
// and is dropped like a name without a match.
int quickSwitcherScore(const QString& lowerName, const QString& lowerQuery) {
  if (lowerName == lowerQuery)
    return 1000;
  if (lowerName.startsWith(lowerQuery))
    return 500;
  const qsizetype index = lowerName.indexOf(lowerQuery);
  return index < 0 ? -1 : 200 - int(index);
}

QVector<QuickSwitcherEntry> rankQuickSwitcherEntries(const QVector<QuickSwitcherEntry>& entries,
                                                     const QString& query, Language language) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty())
    return entries.mid(0, QuickSwitcherModel::maxRows);
  const QString lowerQuery = lowerCaseText(trimmed, language);
  struct Scored {
    int score;
    qsizetype order;
  };
  // Holds positions, not entries, so only the rows that make the cut are copied.
  QVector<Scored> scored;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const int score = quickSwitcherScore(lowerCaseText(entries[i].name, language), lowerQuery);
    if (score >= 0)
      scored.append({score, i});
  }
  // The sort has to be stable: positions were appended in ascending order, and ties could
  // otherwise come out in a different order.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  QVector<QuickSwitcherEntry> rows;
  for (qsizetype i = 0; i < scored.size() && i < QuickSwitcherModel::maxRows; ++i)
    rows << entries[scored[i].order];
  return rows;
}

QuickSwitcherModel::QuickSwitcherModel(QObject* parent) : QAbstractListModel(parent) {}

void QuickSwitcherModel::setEntrySource(EntrySource source) {
  m_source = std::move(source);
  refresh();
}

void QuickSwitcherModel::setLanguage(Language language) {
  if (language == m_language)
    return;
  m_language = language;
  // Entries carry translated text, such as the conversation details, so they are read again and
  // not merely ranked anew.
  refresh();
}

int QuickSwitcherModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QuickSwitcherModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size())
    return {};
  const QuickSwitcherEntry& entry = m_rows.at(index.row());
  switch (role) {
  case KindRole:
    return QuickSwitcherEntry::kindName(entry.kind);
  case IdRole:
    return entry.id;
  case NameRole:
  case Qt::DisplayRole:
    return entry.name;
  case IconUrlRole:
    return entry.iconUrl;
  case ServerIdRole:
    return entry.serverId;
  case ServerNameRole:
    return entry.serverName;
  case ChannelTypeRole:
    return entry.channelType;
  case DetailRole:
    return entry.detail;
  default:
    return {};
  }
}

QHash<int, QByteArray> QuickSwitcherModel::roleNames() const {
  return {{KindRole, "kind"},
          {IdRole, "entryId"},
          {NameRole, "name"},
          {IconUrlRole, "iconUrl"},
          {ServerIdRole, "serverId"},
          {ServerNameRole, "serverName"},
          {ChannelTypeRole, "channelType"},
          {DetailRole, "detail"}};
}

void QuickSwitcherModel::setQuery(const QString& query) {
  if (query == m_query)
    return;
  m_query = query;
  Q_EMIT queryChanged();
  rebuild();
  // The old row number would point at an unrelated entry among the new matches, so the selection
  // returns to the top.
  setSelected(0);
}

void QuickSwitcherModel::setOpen(bool open) {
  if (open == m_open)
    return;
  m_open = open;
  if (open) {
    // Changes are ignored while the switcher is closed, so m_entries may be out of date by now.
    m_entries = m_source ? m_source() : QVector<QuickSwitcherEntry>();
    rebuild();
  } else {
    if (!m_query.isEmpty()) {
      m_query.clear();
      Q_EMIT queryChanged();
    }
    // m_open is already false here, which makes this empty the rows.
    rebuild();
    setSelected(0);
  }
  // Emitted last, so a listener finds the rows and the query already in their new state.
  Q_EMIT openChanged();
}

void QuickSwitcherModel::refresh() {
  if (!m_open)
    return;
  m_entries = m_source ? m_source() : QVector<QuickSwitcherEntry>();
  rebuild();
}

void QuickSwitcherModel::rebuild() {
  const QVector<QuickSwitcherEntry> rows =
      m_open ? rankQuickSwitcherEntries(m_entries, m_query, m_language) : QVector<QuickSwitcherEntry>();
  const bool countChanges = rows.size() != m_rows.size();
  // The rows of a search change wholesale with every key: one reset is the honest signal here.
  beginResetModel();
  m_rows = rows;
  endResetModel();
  if (countChanges)
    Q_EMIT countChanged();
  // With 5 rows left, a selection of 7 becomes 4. With none left it becomes 0, so row 0 can be
  // selected in an empty list and code that uses m_selected must check the row count first.
  if (m_selected >= m_rows.size())
    setSelected(std::max<int>(0, int(m_rows.size()) - 1));
}

void QuickSwitcherModel::setSelected(int row) {
  if (row == m_selected)
    return;
  m_selected = row;
  Q_EMIT selectedIndexChanged();
}

void QuickSwitcherModel::moveNext() {
  if (m_rows.isEmpty())
    return;
  setSelected(m_selected + 1 >= m_rows.size() ? 0 : m_selected + 1);
}

void QuickSwitcherModel::movePrevious() {
  if (m_rows.isEmpty())
    return;
  // Wraps from the first row to the last, as moveNext() does the other way round.
  setSelected(m_selected <= 0 ? int(m_rows.size()) - 1 : m_selected - 1);
}

void QuickSwitcherModel::hover(int row) {
  if (row >= 0 && row < m_rows.size())
    setSelected(row);
}

void QuickSwitcherModel::activate(int row) {
  if (row < 0)
    row = m_selected;
  if (row < 0 || row >= m_rows.size())
    return;
  // A copy and not a reference, because a handler of the signal may cause a refresh that replaces
  // m_rows while the entry is still in use.
  const QuickSwitcherEntry entry = m_rows.at(row);
  Q_EMIT entryActivated(entry);
  close();
}

// The arrows and Enter count as used even when there is no row to act on. Escape counts only while
// the switcher is open, so a closed one leaves that key to others.
bool QuickSwitcherModel::handleKey(int key) {
  switch (key) {
  case Qt::Key_Down:
    moveNext();
    return true;
  case Qt::Key_Up:
    movePrevious();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    activate();
    return true;
  case Qt::Key_Escape:
    if (!m_open)
      return false;
    close();
    return true;
  default:
    return false;
  }
}

} // namespace murmela
