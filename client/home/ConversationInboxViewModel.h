#pragma once

#include "ConversationInboxModel.h"
#include "core/ContextBound.h"
#include "core/api/SocialRecords.h"

#include <QHash>

namespace murmela::home {

// The conversation inbox: the header, the filters and search over the conversations, the draft entry
// and the placeholder. Rows are built once per conversation and kept until that conversation (or
// something every row shows) changes, so a keystroke only filters what is already built.
class ConversationInboxViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* entries READ entries CONSTANT)
  // "all", "direct" or "group".
  Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QString kicker READ kicker NOTIFY headerChanged)
  Q_PROPERTY(QString title READ title NOTIFY headerChanged)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
  Q_PROPERTY(int conversationCount READ conversationCount NOTIFY headerChanged)
  // Conversations whose voice roster is not empty.
  Q_PROPERTY(int activeVoiceCount READ activeVoiceCount NOTIFY headerChanged)
  // "" while rows are shown, "noResults" when conversations exist but none matches, else "empty".
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
  Q_PROPERTY(QString placeholderTitle READ placeholderTitle NOTIFY placeholderChanged)
  Q_PROPERTY(QString placeholderBody READ placeholderBody NOTIFY placeholderChanged)
public:
  explicit ConversationInboxViewModel(QObject* parent = nullptr);

  QAbstractItemModel* entries() const { return m_model; }
  const ConversationInboxModel& model() const { return *m_model; }
  QString filter() const { return m_filter; }
  void setFilter(const QString& filter);
  QString query() const { return m_query; }
  void setQuery(const QString& query);
  QString kicker() const;
  QString title() const;
  QString subtitle() const;
  int conversationCount() const { return m_conversationCount; }
  int activeVoiceCount() const { return m_activeVoiceCount; }
  QString placeholder() const { return m_placeholder; }
  QString placeholderTitle() const;
  QString placeholderBody() const;

  // Opens the conversation in the home space.
  Q_INVOKABLE void select(const QString& conversationId);

Q_SIGNALS:
  void filterChanged();
  void queryChanged();
  void headerChanged();
  void placeholderChanged();

private:
  struct Built {
    InboxEntry entry;
    QString haystack; // title, a space and the last message, lower-cased in the UI language
  };

  void contextAttached() override;
  void invalidate(const QString& conversationId);
  void invalidateAll();
  const Built& built(const ConversationSummary& summary);
  std::optional<InboxEntry> draftEntry() const;
  // Rebuilds the rows from the cache; only invalidated conversations are built again.
  void refresh();

  ConversationInboxModel* m_model;
  QString m_filter = QStringLiteral("all");
  QString m_query;
  QString m_needle; // the query trimmed and lower-cased
  QHash<QString, Built> m_cache;
  int m_conversationCount = 0;
  int m_activeVoiceCount = 0;
  QString m_placeholder;
};

} // namespace murmela::home
