#pragma once

#include "core/api/ServerRecords.h"
#include "core/api/SocialRecords.h"
#include "i18n/Language.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <functional>

namespace murmela {

struct QuickSwitcherEntry {
  enum class Kind { Server, Channel, Conversation };
  Kind kind = Kind::Server;
  QString id;
  QString name;
  QString iconUrl;     // servers
  QString serverId;    // channels
  QString serverName;  // channels
  QString channelType; // channels: "text" or "voice"
  QString detail;      // conversations

  static QString kindName(Kind kind);
};

// What the switcher lists: each server followed by its visible text and voice channels, then every
// conversation.
QVector<QuickSwitcherEntry> buildQuickSwitcherEntries(
    const QList<Server>& servers, const std::function<QList<Channel>(const QString& serverId)>& channelsOf,
    const QList<ConversationSummary>& conversations, const QString& currentUserId, Language language);

// A conversation's own name, else the other members' names, else "Untitled conversation".
QString conversationDisplayName(const ConversationSummary& conversation, const QString& currentUserId,
                                Language language);

// The score of one name for a lower-cased query: equal 1000, prefix 500, contained at index i 200 - i,
// otherwise excluded (negative).
int quickSwitcherScore(const QString& lowerName, const QString& lowerQuery);

// The rows for a query: the first 30 entries for a blank query, else the matches by score, highest first,
// equal scores in build order, at most 30.
QVector<QuickSwitcherEntry> rankQuickSwitcherEntries(const QVector<QuickSwitcherEntry>& entries,
                                                     const QString& query, Language language);

// The quick switcher: open state, query, rows and the selected row, with the keys of its search field.
class QuickSwitcherModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("owned by the shell")
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
  Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
  static constexpr int maxRows = 30;
  enum Role {
    KindRole = Qt::UserRole + 1,
    IdRole,
    NameRole,
    IconUrlRole,
    ServerIdRole,
    ServerNameRole,
    ChannelTypeRole,
    DetailRole,
  };

  using EntrySource = std::function<QVector<QuickSwitcherEntry>()>;

  explicit QuickSwitcherModel(QObject* parent = nullptr);

  // Where the entries come from; read each time the switcher opens or the sources report a change.
  void setEntrySource(EntrySource source);
  void setLanguage(Language language);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool isOpen() const { return m_open; }
  QString query() const { return m_query; }
  void setQuery(const QString& query);
  int selectedIndex() const { return m_selected; }
  const QVector<QuickSwitcherEntry>& rows() const { return m_rows; }

  // Opening reads the entries afresh; closing resets the query and the selection.
  Q_INVOKABLE void setOpen(bool open);
  Q_INVOKABLE void toggle() { setOpen(!m_open); }
  Q_INVOKABLE void close() { setOpen(false); }
  Q_INVOKABLE void moveNext();
  Q_INVOKABLE void movePrevious();
  Q_INVOKABLE void hover(int row);
  // Opens a row (the selected one by default) and closes the switcher; nothing without rows.
  Q_INVOKABLE void activate(int row = -1);
  // The keys of the search field (Up, Down, Enter, Return, Escape); true when the key was used.
  Q_INVOKABLE bool handleKey(int key);
  // The sources changed while the switcher is open.
  void refresh();

Q_SIGNALS:
  void openChanged();
  void queryChanged();
  void selectedIndexChanged();
  void countChanged();
  void entryActivated(const murmela::QuickSwitcherEntry& entry);

private:
  void rebuild();
  void setSelected(int row);

  EntrySource m_source;
  Language m_language = Language::En;
  QVector<QuickSwitcherEntry> m_entries;
  QVector<QuickSwitcherEntry> m_rows;
  QString m_query;
  int m_selected = 0;
  bool m_open = false;
};

} // namespace murmela

Q_DECLARE_METATYPE(murmela::QuickSwitcherEntry)
