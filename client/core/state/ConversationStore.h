#pragma once

#include "KeyedListModel.h"
#include "MessageStore.h"
#include "core/api/MessageRecords.h"
#include "core/api/SocialRecords.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>

namespace murmela {

// The loaded messages of one conversation (oldest first) with their paging cursors. `loaded` is false
// until a page or a message has arrived for the conversation.
class ConversationMessages : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
  Q_PROPERTY(murmela::KeyedListModelBase* messages READ model CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(QVariant oldestId READ oldestIdValue NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
  ConversationMessages(const QString& conversationId, QObject* parent);

  QString conversationId() const { return m_conversationId; }
  KeyedListModelBase* model() const { return m_list; }
  KeyedListModel<Message>* list() const { return m_list; }
  const QList<Message>& items() const { return m_list->items(); }
  bool loaded() const { return m_loaded; }
  bool hasMore() const { return m_hasMore; }
  std::optional<QString> oldestId() const { return m_oldestId; }
  QVariant oldestIdValue() const { return keyed::toVariant(m_oldestId); }
  bool loading() const { return m_loading; }

Q_SIGNALS:
  void changed();

private:
  friend class ConversationStore;
  void setCursors(bool hasMore, const std::optional<QString>& oldestId);
  void setLoading(bool loading);
  void markLoaded();
  void clear();

  QString m_conversationId;
  KeyedListModel<Message>* m_list;
  bool m_loaded = false;
  bool m_hasMore = false;
  std::optional<QString> m_oldestId;
  bool m_loading = false;
};

// Direct and group conversations: their summaries, most recent first, and their message pages.
class ConversationStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString activeConversationId READ activeConversationId NOTIFY activeConversationIdChanged)
  Q_PROPERTY(murmela::KeyedListModelBase* summaries READ summariesModel CONSTANT)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit ConversationStore(QObject* parent);
  static ConversationStore* create(QQmlEngine* qml, QJSEngine* js);

  QString activeConversationId() const { return m_activeConversationId; }
  KeyedListModelBase* summariesModel() const { return m_summaries; }
  // Ordered by the last message's time, or the last update when there is none, newest first.
  const QList<ConversationSummary>& summaries() const { return m_summaries->items(); }
  const ConversationSummary* summary(const QString& id) const { return m_summaries->find(id); }

  // The conversation's pages, made empty on first use; owned by the store and kept for its lifetime.
  Q_INVOKABLE murmela::ConversationMessages* messagesFor(const QString& conversationId);
  const ConversationMessages* pageOf(const QString& conversationId) const {
    return m_pages.value(conversationId);
  }
  QList<Message> messages(const QString& conversationId) const;

  void setActiveConversation(const std::optional<QString>& id);
  void setConversationSummaries(const QList<ConversationSummary>& list);
  void upsertConversationSummary(const ConversationSummary& summary);
  void setMessages(const QString& conversationId, const QList<Message>& list, bool hasMore,
                   const std::optional<QString>& oldestId);
  void prependMessages(const QString& conversationId, const QList<Message>& list, bool hasMore,
                       const std::optional<QString>& oldestId);
  void appendMessage(const Message& message);
  void updateMessage(const Message& message);
  void setConversationMessageReactions(const QString& conversationId, const QString& messageId,
                                       const QList<Reaction>& reactions);
  void deleteMessage(const QString& conversationId, const QString& messageId);
  // The same author patch as the channel messages take; summary members take its parts as their own.
  void updateUserProfile(const QString& userId, const AuthorProfilePatch& patch);
  void setLoading(const QString& conversationId, bool loading);
  void reset();

Q_SIGNALS:
  void activeConversationIdChanged();

private:
  void setSortedSummaries(QList<ConversationSummary> list);

  QString m_activeConversationId;
  KeyedListModel<ConversationSummary>* m_summaries;
  QHash<QString, ConversationMessages*> m_pages;
};

} // namespace murmela
