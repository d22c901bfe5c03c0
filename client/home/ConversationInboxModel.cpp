/*
 * Keeps the inbox rows in m_rows and hands them to QML through named roles. Each new state comes
 * in as a complete list through setRows, which matches rows by key and announces the differences
 * as removals, moves, insertions and changes. Removals run first, so the pass over the new list
 * meets just the rows that stay. Keys therefore have to be unique, and a pointer from find holds
 * only until the next setRows.
 */
#include "ConversationInboxModel.h"

#include <QSet>

namespace murmela::home {

namespace {
// Numbered above Qt::UserRole to stay clear of Qt's own roles. A new role needs a case in data and
// a name in roleNames.
enum Role {
  KeyRole = Qt::UserRole + 1,
  DraftRole,
  ConversationIdRole,
  TitleRole,
  AvatarLettersRole,
  AvatarUrlRole,
  TimeRole,
  KindLabelRole,
  VoiceCountRole,
  VoiceLabelRole,
  UnreadRole,
  PreviewRole,
  GroupRole,
  SelectedRole,
};
} // namespace

ConversationInboxModel::ConversationInboxModel(QObject* parent) : QAbstractListModel(parent) {}

int ConversationInboxModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationInboxModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size())
    return {};
  const InboxEntry& e = m_rows[index.row()];
  switch (role) {
  case KeyRole:
    return e.key;
  case DraftRole:
    return e.draft;
  case ConversationIdRole:
    return e.conversationId;
  case TitleRole:
    return e.title;
  case AvatarLettersRole:
    return e.avatarLetters;
  case AvatarUrlRole:
    return e.avatarUrl.value_or(QString());
  case TimeRole:
    return e.time;
  case KindLabelRole:
    return e.kindLabel;
  case VoiceCountRole:
    return e.voiceCount;
  case VoiceLabelRole:
    return e.voiceLabel;
  case UnreadRole:
    return e.unread;
  case PreviewRole:
    return e.preview;
  case GroupRole:
    return e.group;
  case SelectedRole:
    return e.selected;
  default:
    return {};
  }
}

QHash<int, QByteArray> ConversationInboxModel::roleNames() const {
  return {{KeyRole, "key"},
          {DraftRole, "draft"},
          {ConversationIdRole, "conversationId"},
          {TitleRole, "title"},
          {AvatarLettersRole, "avatarLetters"},
          {AvatarUrlRole, "avatarUrl"},
          {TimeRole, "time"},
          {KindLabelRole, "kindLabel"},
          {VoiceCountRole, "voiceCount"},
          {VoiceLabelRole, "voiceLabel"},
          {UnreadRole, "unread"},
          {PreviewRole, "preview"},
          {GroupRole, "group"},
          {SelectedRole, "selected"}};
}

const InboxEntry* ConversationInboxModel::find(const QString& key) const {
  for (const InboxEntry& e : m_rows)
    if (e.key == key)
      return &e;
  return nullptr;
}

void ConversationInboxModel::setRows(QList<InboxEntry> next) {
  // Compared at the end, so a list that swaps one row for another emits no countChanged.
  const int before = int(m_rows.size());
  QSet<QString> wanted;
  wanted.reserve(next.size());
  for (const InboxEntry& e : next)
    wanted.insert(e.key);

  // Rows that go, in runs from the end.
  for (int row = int(m_rows.size()) - 1; row >= 0;) {
    if (wanted.contains(m_rows[row].key)) {
      --row;
      continue;
    }
    // Widens the run upwards while the neighbours go too. Removing from the end leaves the indexes
    // of the rows above unchanged.
    int first = row;
    while (first > 0 && !wanted.contains(m_rows[first - 1].key))
      --first;
    beginRemoveRows({}, first, row);
    m_rows.remove(first, row - first + 1);
    endRemoveRows();
    row = first - 1;
  }

  // After the removals each remaining key also occurs in next. Example: A B C D becoming C A E
  // drops D, then B; C moves above A, and E is inserted at 2.
  QSet<QString> present;
  present.reserve(m_rows.size());
  for (const InboxEntry& e : m_rows)
    present.insert(e.key);

  for (int i = 0; i < next.size();) {
    if (i < m_rows.size() && m_rows[i].key == next[i].key) {
      if (!(m_rows[i] == next[i])) {
        m_rows[i] = std::move(next[i]);
        Q_EMIT dataChanged(index(i), index(i));
      }
      ++i;
      continue;
    }
    if (present.contains(next[i].key)) {
      // A row further down moves up here; moves are rare (a conversation with a new message).
      int from = i + 1;
      // Rows before i already match next, so the key must lie below i. A duplicate key in next
      // would break this and run past the end.
      while (m_rows[from].key != next[i].key)
        ++from;
      beginMoveRows({}, from, from, {}, i);
      m_rows.move(from, i);
      endMoveRows();
      continue; // compared on the next pass
    }
    int end = i + 1;
    while (end < next.size() && !present.contains(next[end].key))
      ++end;
    // Takes neighbouring new keys as one run, i to end - 1 inclusive.
    beginInsertRows({}, i, end - 1);
    QList<InboxEntry> run;
    run.reserve(end - i);
    for (int k = i; k < end; ++k)
      run << std::move(next[k]);
    // Opens the whole gap at once, so the rows behind it shift a single time.
    m_rows.insert(i, end - i, InboxEntry{});
    for (int k = i; k < end; ++k)
      m_rows[k] = std::move(run[k - i]);
    endInsertRows();
    i = end;
  }
  if (m_rows.size() != before)
    Q_EMIT countChanged();
}

} // namespace murmela::home
