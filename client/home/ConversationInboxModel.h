#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

#include <optional>

namespace murmela::home {

// One row of the conversation inbox: a conversation, or the direct message being drafted.
struct InboxEntry {
  QString key; // the conversation id, or "draft:" and the contact's user id
  bool draft = false;
  QString conversationId; // empty for the draft
  QString title;
  QString avatarLetters; // "GR" for groups, else the title's first letter
  std::optional<QString> avatarUrl;
  QString time;
  QString kindLabel; // group / direct message, or "new direct message" for the draft
  int voiceCount = 0;
  QString voiceLabel; // "In voice {count}", empty when nobody is in the call
  int unread = 0;
  QString preview; // the last message, or the draft contact's shared servers
  bool group = false;
  bool selected = false;
  bool operator==(const InboxEntry&) const = default;
};

} // namespace murmela::home

// Runs of rows come and go with every keystroke: moved as memory, not one by one.
Q_DECLARE_TYPEINFO(murmela::home::InboxEntry, Q_RELOCATABLE_TYPE);

namespace murmela::home {

// The inbox rows. A new list arrives as row operations (runs removed and inserted, a row moved, a row
// changed), so a keystroke moves only the rows that appear or disappear. Rows are compared as records,
// not role by role: with a thousand rows a keystroke has to stay within a frame.
class ConversationInboxModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  explicit ConversationInboxModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(m_rows.size()); }
  const QList<InboxEntry>& items() const { return m_rows; }
  qsizetype size() const { return m_rows.size(); }
  bool isEmpty() const { return m_rows.isEmpty(); }
  const InboxEntry& at(qsizetype row) const { return m_rows.at(row); }
  const InboxEntry* find(const QString& key) const;

  // Keys are unique in `next`.
  void setRows(QList<InboxEntry> next);

Q_SIGNALS:
  void countChanged();

private:
  QList<InboxEntry> m_rows;
};

} // namespace murmela::home
